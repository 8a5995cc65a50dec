-- The generated CIOT written with dots, a dash and a thirteenth digit gives its first 12 digits;
-- an older closed one beside it is not sent.
UPDATE ciot SET numero_ciot = '9876.5432.1098-7' WHERE cod_documento = {codmdfe}
INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, numero_ciot, cnpjcpf_responsavel, status) VALUES ('MDFe', {codmdfe}, 'ANTT', '9999.8888.7777-6', '529.982.247-25', 'Encerrado')
