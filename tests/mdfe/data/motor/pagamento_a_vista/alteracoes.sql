-- Cash: the stored advance and instalment are not sent.
UPDATE mdfe_infpag SET indpag = 'À Vista' WHERE codmdfe = {codmdfe}
