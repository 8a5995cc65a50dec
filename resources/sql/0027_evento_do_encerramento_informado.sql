-- The moment the closure event sent with the clerk's closure moment carries (its dhEvento): the
-- clerk's moment (dataencerramentoinformada) is stored only for the registered closure that is
-- that event, never for one another workstation or program sent.
ALTER TABLE mdfe ADD COLUMN IF NOT EXISTS dataeventoencerramento timestamp;
