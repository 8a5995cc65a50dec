-- The manifest's additional information for the taxpayer holds up to 5,000 characters in the
-- document, so its column must take as many. Only ever widened: a column that is already as wide
-- (or unbounded) is left as it is.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM information_schema.columns
                WHERE table_schema = current_schema() AND table_name = 'mdfe'
                  AND column_name = 'infcontribuinte' AND data_type = 'character varying'
                  AND character_maximum_length < 5000) THEN
        ALTER TABLE mdfe ALTER COLUMN infcontribuinte TYPE varchar(5000);
    END IF;
END;
$$;
