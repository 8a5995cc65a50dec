-- "Aereo" without accent is the air modal.
UPDATE mdfe SET modalidade = 'Aereo' WHERE codmdfe = {codmdfe}
