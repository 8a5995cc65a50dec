UPDATE mdfe SET localdedescarregamento = 'EX' WHERE codmdfe = {codmdfe}
