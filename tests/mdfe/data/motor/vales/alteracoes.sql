-- The first voucher is paid by the issuer (no CNPJPg); the second by a CPF behind a zero CNPJ.
INSERT INTO pedagio (codmdfe, cnpjempresafornecedoracnpj, numerocomprovamente, cnpjresponsavelpagamento, cpfresponsavelpagamento, sequencia, valorvalepedagio, tpvalepedagio) VALUES ({codmdfe}, '60.701.190/0001-04', '77', '00000000000000', '52998224725', 2, 10, '02')
