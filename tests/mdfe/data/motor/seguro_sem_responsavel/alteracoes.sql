UPDATE seguromdfe SET responsavel = '  ' WHERE codmdfe = {codmdfe}
