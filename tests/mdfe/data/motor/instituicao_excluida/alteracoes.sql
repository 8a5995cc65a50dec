-- A database that lost the constraint: the payment group points at a deleted institution.
ALTER TABLE mdfe_infpag DROP CONSTRAINT mdfe_infpag_codinstituicaopagamento_fkey
DELETE FROM instituicao_pagamento WHERE codinstituicaopagamento = {codinstituicao}
