-- The contractor responsible: its document goes with the insurance.
UPDATE seguromdfe SET responsavel = 'Contratante' WHERE codmdfe = {codmdfe}
