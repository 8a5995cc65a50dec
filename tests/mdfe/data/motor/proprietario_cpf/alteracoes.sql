-- A third party's tractor owned by a CPF: TAC, with the owner group.
UPDATE veiculomdfe SET emitenteproprietario = 'Terceiro', cpfcnpj = '529.982.247-25', nome = 'FULANO DE TAL', ie = '', rntrcproprietario = '011223344', tipoproprietario = 'TAC Independente', uf = 'SP', tipotransportador = '' WHERE codveiculomdfe = {codveiculo}
