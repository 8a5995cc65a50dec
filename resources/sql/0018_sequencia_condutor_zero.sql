-- The driver inclusion counter holds the last sequence the authority registered: 0 before the
-- first, so a new manifest's first driver inclusion goes as 1. Rows written before keep their
-- value; the engine reads a 1 that no registered inclusion backs as 0.
ALTER TABLE mdfe ALTER COLUMN nsequenciaenvento SET DEFAULT 0;
