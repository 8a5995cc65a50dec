-- What a CIOT operation is declared with, kept on its row for its whole life: the operation
-- identifier sent to the provider (written before the declaration leaves), the environment,
-- the user, the client certificate and the agency address. Passwords and tokens stay in the
-- configuration only. One row per operation identifier of a route.

ALTER TABLE ciot ADD COLUMN IF NOT EXISTS id_operacao varchar(40);
ALTER TABLE ciot ADD COLUMN IF NOT EXISTS ambiente_usado varchar(20);
ALTER TABLE ciot ADD COLUMN IF NOT EXISTS usuario_usado varchar(100);
ALTER TABLE ciot ADD COLUMN IF NOT EXISTS certificado_usado varchar(80);
ALTER TABLE ciot ADD COLUMN IF NOT EXISTS url_usada varchar(255);

CREATE UNIQUE INDEX IF NOT EXISTS uq_ciot_id_operacao ON ciot (rota_usada, id_operacao)
    WHERE id_operacao <> '';
