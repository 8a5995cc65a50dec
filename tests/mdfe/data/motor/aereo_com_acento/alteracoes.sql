-- "Aéreo" with its accent is no known modal: road.
UPDATE mdfe SET modalidade = 'Aéreo' WHERE codmdfe = {codmdfe}
