-- Manifests, their child rows and the registers they draw on. Every reference to mdfe cascades
-- on delete.

-- The series' next number follows the manifests: up by one on each insert; down by one on a
-- delete only when the deleted manifest held the series' last number, so a number that a later
-- manifest already took is never given out again.
CREATE OR REPLACE FUNCTION atualiza_numeromdfe() RETURNS trigger
    LANGUAGE plpgsql AS
$$
BEGIN
    UPDATE modeloserie SET numeroinicionf = coalesce(numeroinicionf, 0) + 1
     WHERE codmodeloserie = NEW.codmodeloserie;
    RETURN NEW;
END;
$$;

CREATE OR REPLACE FUNCTION diminui_numeromdfe() RETURNS trigger
    LANGUAGE plpgsql AS
$$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM mdfe m
                    WHERE m.codmodeloserie = OLD.codmodeloserie
                      AND (m.numerodfe >= OLD.numerodfe
                           OR (OLD.numerodfe IS NULL AND m.codmdfe > OLD.codmdfe))) THEN
        UPDATE modeloserie SET numeroinicionf = numeroinicionf - 1
         WHERE codmodeloserie = OLD.codmodeloserie AND numeroinicionf > 0;
    END IF;
    RETURN OLD;
END;
$$;

CREATE TABLE IF NOT EXISTS veiculomdfe (
    codveiculomdfe serial PRIMARY KEY,
    rntrcveiculo varchar(9),
    ciot varchar(12),
    codagentamentodoporto varchar(16),
    cint varchar(10),
    tipocarroceria varchar(15),
    placa varchar(8),
    tarakg integer,
    renanvan varchar(30),
    ufplaca varchar(2),
    tiporodado varchar(15),
    capacidadekg integer,
    capacidadem3 integer,
    emitenteproprietario varchar(10),
    tipoproprietario varchar(16),
    rntrcproprietario varchar(9),
    uf varchar(2),
    cpfcnpj varchar(20),
    nome varchar(80),
    ie varchar(20),
    tipoveiculo varchar(10),
    taf varchar(12) DEFAULT '',
    nroregestadual varchar(25) DEFAULT '',
    tipotransportador varchar(1)
);

CREATE TABLE IF NOT EXISTS condutormdfe (
    codcondutor serial PRIMARY KEY,
    nomecondutor varchar(80),
    cpfcondutor varchar(20),
    telefone varchar(15),
    tipo_vinculo varchar(20) DEFAULT 'CLT' NOT NULL,
    CONSTRAINT chk_condutormdfe_tipo_vinculo CHECK (tipo_vinculo IN ('CLT', 'TAC', 'Equiparado'))
);

CREATE TABLE IF NOT EXISTS contratante (
    codcontratante serial PRIMARY KEY,
    razaosocialnome varchar(65),
    cnpjcpf varchar(18),
    telefone1 varchar(14),
    telefone2 varchar(14),
    telefone3 varchar(14)
);

CREATE TABLE IF NOT EXISTS seguradora (
    codseguradora serial PRIMARY KEY,
    razaosocialnome varchar(65),
    cnpj varchar(18),
    telefone1 varchar(14),
    telefone2 varchar(14),
    telefone3 varchar(14)
);

CREATE TABLE IF NOT EXISTS apolice_seguro (
    codapolice serial PRIMARY KEY,
    codseguradora integer REFERENCES seguradora (codseguradora) ON DELETE SET NULL,
    responsavel varchar(15) NOT NULL,
    cnpjcpf_responsavel varchar(18),
    numero_apolice varchar(20) NOT NULL,
    descricao varchar(255),
    ativo boolean DEFAULT true NOT NULL,
    created_at timestamp DEFAULT now(),
    updated_at timestamp DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_apolice_codseguradora ON apolice_seguro (codseguradora);
CREATE INDEX IF NOT EXISTS idx_apolice_numero ON apolice_seguro (numero_apolice);
CREATE OR REPLACE TRIGGER tg_atualizar_timestamp_apolice_seguro
    BEFORE UPDATE ON apolice_seguro FOR EACH ROW EXECUTE FUNCTION atualizar_timestamp();

CREATE TABLE IF NOT EXISTS instituicao_pagamento (
    codinstituicaopagamento serial PRIMARY KEY,
    nome varchar(60) NOT NULL,
    cnpjipef varchar(18),
    codbanco varchar(5),
    codagencia varchar(10),
    chavepix varchar(60),
    ativo boolean DEFAULT true NOT NULL,
    created_at timestamp DEFAULT now() NOT NULL,
    updated_at timestamp DEFAULT now() NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_instituicao_pagamento_ativo ON instituicao_pagamento (ativo);

CREATE TABLE IF NOT EXISTS tag_pedagio (
    codtagpedagio serial PRIMARY KEY,
    placa varchar(8),
    cnpj_fornecedor varchar(18) NOT NULL,
    numero_tag varchar(20) NOT NULL,
    descricao varchar(100),
    ativo boolean DEFAULT true NOT NULL,
    created_at timestamp DEFAULT now(),
    updated_at timestamp DEFAULT now(),
    responsavel_pagamento varchar(10) DEFAULT 'Emitente',
    cnpjcpf_responsavel varchar(18)
);
CREATE INDEX IF NOT EXISTS idx_tag_pedagio_placa ON tag_pedagio (placa);
CREATE INDEX IF NOT EXISTS idx_tag_pedagio_cnpj ON tag_pedagio (cnpj_fornecedor);
CREATE OR REPLACE TRIGGER tg_atualizar_timestamp_tag_pedagio
    BEFORE UPDATE ON tag_pedagio FOR EACH ROW EXECUTE FUNCTION atualizar_timestamp();

CREATE TABLE IF NOT EXISTS configuracaomdfe (
    codconfiguracaomdfe serial PRIMARY KEY,
    tipoemitete integer,
    tipovalormercadoriaigualtotalnf boolean DEFAULT false,
    ultcodmodeloseriemdfe integer,
    tipodanfe varchar(8) DEFAULT 'Retrato',
    formaemissao varchar(15) DEFAULT 'Normal',
    logodanfe varchar DEFAULT '',
    caminhorespostas varchar DEFAULT '',
    caminhoxml varchar DEFAULT '',
    ufambiente varchar(2),
    tipoambiente varchar(11) DEFAULT '',
    proxyhost varchar(15) DEFAULT '',
    proxyporta varchar(10) DEFAULT '',
    proxyusuario varchar(50) DEFAULT '',
    proxysenha varchar(50) DEFAULT '',
    versaodocumento varchar(5) DEFAULT '3.00',
    emailservidor varchar(50) DEFAULT '',
    emailporta integer,
    emailusuario varchar(50) DEFAULT '',
    emailsenha varchar(50) DEFAULT '',
    emailassunto varchar(200) DEFAULT '',
    emailconseg boolean DEFAULT true,
    emailmensagem varchar(2000) DEFAULT '',
    tipoemitente varchar(35) DEFAULT '',
    schemamdfe varchar(255)
);

CREATE TABLE IF NOT EXISTS mdfe (
    codmdfe serial PRIMARY KEY,
    modelo varchar(2),
    serie varchar(3),
    datahoraemissao timestamp,
    datahorainicioviagem timestamp,
    codigonumerico varchar(8),
    uf varchar(2),
    modalidade varchar(15),
    formaemissao varchar(12),
    tipoemitente varchar(45),
    localdedescarregamento varchar(2),
    qtdcte integer,
    qtdnfe integer,
    valormercadoria double precision,
    pesobruto double precision,
    nlacre integer,
    inffisco varchar(2000),
    infcontribuinte varchar(2000),
    undpesobruto varchar(7),
    nsequenciaenvento integer DEFAULT 1,
    dataencerramento timestamp,
    datacancelamento timestamp,
    numerodfe integer,
    codcondutor integer,
    codmodeloserie integer REFERENCES modeloserie (codmodeloserie),
    codveiculomdfe integer REFERENCES veiculomdfe (codveiculomdfe),
    cmdf integer,
    tipocarga varchar(40),
    produtopredominante varchar(20),
    gtinproduto varchar(14),
    ncmproduto varchar(8),
    cepcarregamento varchar(9),
    cepdescarregamento varchar(9),
    ciot varchar(12) DEFAULT '',
    ciot_cnpjcpf varchar(18) DEFAULT '',
    categcombveic varchar(50),
    indcanalverde integer,
    indcarregaposterior integer,
    indaltodesemp integer
);
CREATE OR REPLACE TRIGGER trigger_atualiza_numeromdfe
    AFTER INSERT ON mdfe FOR EACH ROW EXECUTE FUNCTION atualiza_numeromdfe();
CREATE OR REPLACE TRIGGER trigger_diminui_numeromdfe
    AFTER DELETE ON mdfe FOR EACH ROW EXECUTE FUNCTION diminui_numeromdfe();

CREATE TABLE IF NOT EXISTS xmlmdfe (
    codxmlmdfe serial PRIMARY KEY,
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    numerorecibo varchar(20),
    numeroprotocolo varchar(20),
    idmdfe varchar(44),
    status varchar(20),
    nregistrodepec varchar(15),
    nregistrocompleto varchar(30),
    codigoretornoerro integer
);

CREATE TABLE IF NOT EXISTS veiculonomdfe (
    codveiculonomdfe serial PRIMARY KEY,
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    sequencia integer,
    codveiculomdfe integer REFERENCES veiculomdfe (codveiculomdfe)
);

CREATE TABLE IF NOT EXISTS condutornomdfe (
    codcondutornomdfe serial PRIMARY KEY,
    codmdfe integer REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    codcondutor integer REFERENCES condutormdfe (codcondutor)
);

CREATE TABLE IF NOT EXISTS mdfecontratante (
    codmdfecontratane serial PRIMARY KEY,
    codmdfe integer REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    codcontratante integer REFERENCES contratante (codcontratante)
);

CREATE TABLE IF NOT EXISTS seguromdfe (
    codseguromdfe serial PRIMARY KEY,
    codmdfe integer REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    codcontratante integer REFERENCES contratante (codcontratante),
    codseguradora integer REFERENCES seguradora (codseguradora),
    responsavel varchar(15),
    numeroapolice varchar(20),
    codapolice integer REFERENCES apolice_seguro (codapolice) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_seguromdfe_codapolice ON seguromdfe (codapolice);

CREATE TABLE IF NOT EXISTS averbacaoseguro (
    codaverbacaoseguro serial PRIMARY KEY,
    codseguromdfe integer REFERENCES seguromdfe (codseguromdfe) ON DELETE CASCADE,
    codmdfe integer REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    numeroaverbacao varchar(40)
);

CREATE TABLE IF NOT EXISTS localcarregamento (
    codcidade integer NOT NULL REFERENCES cidade (codcidade),
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    sequencia integer,
    codlocalcarregamento serial PRIMARY KEY
);

CREATE SEQUENCE IF NOT EXISTS municipiodescarregamento_sequencia_seq;
CREATE TABLE IF NOT EXISTS municipiodescarregamento (
    codcidade integer NOT NULL REFERENCES cidade (codcidade),
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    sequencia integer DEFAULT nextval('municipiodescarregamento_sequencia_seq'),
    codmunicipiodescarregamento serial PRIMARY KEY
);

CREATE TABLE IF NOT EXISTS ufspercurso (
    codufspercurso serial PRIMARY KEY,
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    uf varchar(2)
);

CREATE SEQUENCE IF NOT EXISTS nfemdfe_sequencia_seq;
CREATE TABLE IF NOT EXISTS nfemdfe (
    codvenda integer,
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    sequencia integer DEFAULT nextval('nfemdfe_sequencia_seq'),
    chaveacesso varchar(44) DEFAULT '',
    valormercadoria double precision DEFAULT 0,
    valortotalnf double precision DEFAULT 0,
    pesobruto double precision DEFAULT 0,
    codnfemdfe serial PRIMARY KEY,
    codcidade integer REFERENCES cidade (codcidade)
);

CREATE TABLE IF NOT EXISTS ctemdfe (
    codctemdfe serial PRIMARY KEY,
    codcte integer REFERENCES cte (codcte) ON DELETE CASCADE,
    codmdfe integer REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    numerocte integer,
    chaveacesso varchar(44),
    valortotalnf double precision,
    codcidade integer REFERENCES cidade (codcidade)
);

CREATE TABLE IF NOT EXISTS cnpjcpfmdfe (
    codcnpjcpfmdfe serial PRIMARY KEY,
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    sequencia integer,
    cpfcnpj varchar(25)
);

CREATE TABLE IF NOT EXISTS pedagio (
    codpedagio serial PRIMARY KEY,
    codmdfe integer NOT NULL REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    cnpjempresafornecedoracnpj varchar(25),
    numerocomprovamente varchar(20),
    cnpjresponsavelpagamento varchar(25),
    sequencia integer,
    valorvalepedagio numeric(13,2) DEFAULT 0 NOT NULL,
    tpvalepedagio varchar(2),
    cpfresponsavelpagamento varchar(11)
);

CREATE TABLE IF NOT EXISTS mdfe_infpag (
    codmdfe_infpag serial PRIMARY KEY,
    codmdfe integer REFERENCES mdfe (codmdfe) ON DELETE CASCADE,
    codcontratante integer REFERENCES contratante (codcontratante),
    valortotal numeric(15,2),
    indpag varchar(100),
    cnpjipef varchar(18),
    codbanco varchar(5),
    codagencia varchar(10),
    chavepix varchar(60),
    codinstituicaopagamento integer REFERENCES instituicao_pagamento (codinstituicaopagamento),
    vadiant numeric(13,2) DEFAULT 0 NOT NULL,
    indantecipaadiant integer,
    tpantecip integer
);

CREATE TABLE IF NOT EXISTS mdfe_comp (
    codmdfe_comp serial PRIMARY KEY,
    codmdfe_infpag integer REFERENCES mdfe_infpag (codmdfe_infpag) ON DELETE CASCADE,
    tpcomp varchar(100),
    vcomp numeric(15,2),
    xcomp varchar(60)
);

CREATE TABLE IF NOT EXISTS mdfe_infprazo (
    codmdfe_infprazo serial PRIMARY KEY,
    codmdfe_infpag integer REFERENCES mdfe_infpag (codmdfe_infpag) ON DELETE CASCADE,
    nparcela integer,
    dvenc date,
    vparcela numeric(15,2)
);

INSERT INTO modeloserie (modelo, serie, subserie, numeroinicionf, notamanual)
SELECT '58', '01', '', 1, false WHERE NOT EXISTS (SELECT 1 FROM modeloserie WHERE modelo = '58');
