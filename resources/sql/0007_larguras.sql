-- Columns as wide as the values the program writes into them, so that no value the register
-- screens and the engine accept is refused by the database. A column is only ever widened: one
-- that is already as wide (or unbounded) is left as it is. A width of 0 means unbounded.
DO $$
DECLARE
    c record;
BEGIN
    FOR c IN
        SELECT * FROM (VALUES
            ('mdfe', 'modalidade', 20),
            ('mdfe', 'formaemissao', 30),
            ('mdfe', 'tipoemitente', 50),
            ('mdfe', 'produtopredominante', 120),
            ('configuracaomdfe', 'tipodanfe', 20),
            ('configuracaomdfe', 'formaemissao', 30),
            ('configuracaomdfe', 'tipoambiente', 20),
            ('configuracaomdfe', 'versaodocumento', 10),
            ('configuracaomdfe', 'tipoemitente', 50),
            ('configuracaomdfe', 'proxyhost', 100),
            ('configuracaomdfe', 'proxyusuario', 100),
            ('configuracaomdfe', 'proxysenha', 100),
            ('configuracaomdfe', 'emailservidor', 100),
            ('configuracaomdfe', 'emailusuario', 100),
            ('configuracaomdfe', 'emailsenha', 100),
            ('configuracaomdfe', 'emailassunto', 255),
            ('configuracaomdfe', 'emailmensagem', 0),
            ('xmlmdfe', 'status', 30),
            ('xmlmdfe', 'nregistrodepec', 20),
            ('veiculomdfe', 'tipoveiculo', 20),
            ('veiculomdfe', 'emitenteproprietario', 20),
            ('veiculomdfe', 'tipoproprietario', 20),
            ('veiculomdfe', 'taf', 20),
            ('condutormdfe', 'telefone', 20),
            ('contratante', 'telefone1', 20),
            ('contratante', 'telefone2', 20),
            ('contratante', 'telefone3', 20),
            ('seguradora', 'telefone1', 20),
            ('seguradora', 'telefone2', 20),
            ('seguradora', 'telefone3', 20),
            ('seguromdfe', 'responsavel', 20)
        ) AS v (tabela, coluna, largura)
    LOOP
        IF EXISTS (SELECT 1 FROM information_schema.columns i
                    WHERE i.table_schema = current_schema() AND i.table_name = c.tabela
                      AND i.column_name = c.coluna AND i.data_type = 'character varying'
                      AND i.character_maximum_length IS NOT NULL
                      AND (c.largura = 0 OR i.character_maximum_length < c.largura)) THEN
            EXECUTE format('ALTER TABLE %I ALTER COLUMN %I TYPE varchar%s', c.tabela, c.coluna,
                           CASE WHEN c.largura = 0 THEN '' ELSE '(' || c.largura || ')' END);
        END IF;
    END LOOP;
END;
$$;
