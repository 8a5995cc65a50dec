-- The contracting document a CIOT row's declaration was filed under at the provider (the
-- issuing company's CNPJ at that moment, eFrete's and Pamcard's MatrizCNPJ): lookups,
-- cancellations, closures and retries of the operation name it, so a corrected company register
-- does not make them ask for an operation the provider keeps under the former one. Rows from
-- before it read it from their stored request, else the CNPJ responsible for their CIOT, else
-- the company register.

ALTER TABLE ciot ADD COLUMN IF NOT EXISTS cnpj_matriz_usado varchar(14);
