-- The moment of the declaration a CIOT row's operation was made with, kept apart from the
-- request of a later operation (retification, cancellation) that request_payload holds: the
-- agency finds a declaration by the year it was made in. Rows from before it read the year
-- from their stored declaration, else their generation.

ALTER TABLE ciot ADD COLUMN IF NOT EXISTS data_declaracao timestamp;
