-- The configuration says own cargo; the manifest's own issuer type decides.
UPDATE configuracaomdfe SET tipoemitente = 'Transportador de Carga Própria'
