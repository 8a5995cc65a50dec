-- Which manifests' driver inclusion counter (nsequenciaenvento) holds the old default, decided
-- here once and kept on the row: nsequenciaenventopadraoantigo. Until 0018 every new manifest
-- got 1 there, and no build before it registered a driver inclusion as 1 (they sent the stored
-- count plus one, so a first inclusion went as 2): every 1 this upgrade finds is taken as that
-- default, 0 inclusions behind it. A build between 0018 and this one may have registered a
-- first inclusion as 1 on such a row; read as the default, the next inclusion goes above the
-- newest one the authority's answer shows, so the only cost is an answer that lags, when the
-- authority refuses the repeated sequence. Every other counter is what the authority registered.
-- The engine clears the flag when it stores the counter.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM information_schema.columns
                    WHERE table_schema = current_schema() AND table_name = 'mdfe'
                      AND column_name = 'nsequenciaenventopadraoantigo') THEN
        ALTER TABLE mdfe ADD COLUMN nsequenciaenventopadraoantigo boolean NOT NULL DEFAULT false;
        UPDATE mdfe SET nsequenciaenventopadraoantigo = true WHERE nsequenciaenvento = 1;
    END IF;
END $$;
