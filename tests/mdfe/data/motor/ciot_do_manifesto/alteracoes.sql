-- No generated CIOT row: the manifest's own code and party.
UPDATE ciot SET status = 'Encerrado' WHERE cod_documento = {codmdfe}
UPDATE mdfe SET ciot = '111122223333', ciot_cnpjcpf = '529.982.247-25' WHERE codmdfe = {codmdfe}
