UPDATE veiculomdfe SET tipocarroceria = '' WHERE codveiculomdfe = {codreboque}
