-- "emitente" in any case is the issuer's own vehicle: no owner group.
UPDATE veiculomdfe SET emitenteproprietario = 'emitente', cpfcnpj = '529.982.247-25', nome = 'FULANO DE TAL' WHERE codveiculomdfe = {codveiculo}
