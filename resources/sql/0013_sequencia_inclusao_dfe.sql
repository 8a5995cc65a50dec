-- Events are numbered per type and key: the DF-e inclusion keeps its own sequence, apart from
-- the driver inclusion's nsequenciaenvento. A manifest upgraded with DF-e inclusions already
-- registered finds them through the situation query before its next inclusion.
ALTER TABLE mdfe ADD COLUMN IF NOT EXISTS nsequenciainclusaodfe integer DEFAULT 0;
