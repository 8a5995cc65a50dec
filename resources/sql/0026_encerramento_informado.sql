-- The closure moment the clerk gave, kept on the manifest before its closure leaves: a closure
-- whose answer was lost and that a later situation query finds registered is stored at that
-- moment when it is of the day the event declares (dataencerramento).
ALTER TABLE mdfe ADD COLUMN IF NOT EXISTS dataencerramentoinformada timestamp;
