-- Nine digits with a leading zero (the column holds nine): the schema's eight.
UPDATE veiculomdfe SET rntrcveiculo = '087654321' WHERE codveiculomdfe = {codveiculo}
