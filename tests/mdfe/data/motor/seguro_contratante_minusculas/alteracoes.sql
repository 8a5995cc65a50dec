-- Only "Contratante" exactly names the contractor: the issuer is responsible, no document.
UPDATE seguromdfe SET responsavel = 'contratante' WHERE codmdfe = {codmdfe}
