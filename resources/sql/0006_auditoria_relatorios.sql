-- Audit rows, saved screen layouts, list orderings, user-defined reports, the backup log and
-- the log of operations an administrator authorised.

CREATE TABLE IF NOT EXISTS historicoregistro (
    codhistoricoregistro serial PRIMARY KEY,
    codfuncionario integer REFERENCES funcionario (codfuncionario),
    datahora timestamp,
    modulo varchar(100) DEFAULT '',
    tabelabanco varchar(100) DEFAULT '',
    codregistro integer,
    sequenciaregistro integer,
    informacoes text,
    tipoalteracao varchar(50) DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idxhistoricoregistro_codregistro ON historicoregistro (codregistro);
CREATE INDEX IF NOT EXISTS idxhistoricoregistrocodfuncionario ON historicoregistro (codfuncionario);
CREATE INDEX IF NOT EXISTS idxhistoricoregistromodulo ON historicoregistro (modulo);
CREATE INDEX IF NOT EXISTS idxhistoricoregistrosequenciaregistro ON historicoregistro (sequenciaregistro);
CREATE INDEX IF NOT EXISTS idxhistoricoregistrotabelabanco ON historicoregistro (tabelabanco);
CREATE INDEX IF NOT EXISTS idxhistoricoregistrotipoalteracao ON historicoregistro (tipoalteracao);

CREATE TABLE IF NOT EXISTS configuracaoformulario (
    codconfiguracaoformulario serial PRIMARY KEY,
    codfuncionario integer,
    formulario varchar(50) DEFAULT '',
    lista bytea,
    tamanhofonte integer,
    codigoultimaordenacao integer DEFAULT 0
);

CREATE TABLE IF NOT EXISTS configuracaoformulariolistas (
    configuracaoformulariolistas serial PRIMARY KEY,
    codconfiguracaoformulario integer REFERENCES configuracaoformulario (codconfiguracaoformulario),
    nomelista varchar(100),
    lista bytea,
    tamanhofonte integer,
    ordenacao varchar(255),
    negrito boolean DEFAULT false
);

CREATE TABLE IF NOT EXISTS ordenacao (
    codordenacao serial PRIMARY KEY,
    modulo varchar(150) DEFAULT '',
    nomeordenacao varchar(200) DEFAULT '',
    posicionainiciolista boolean DEFAULT false,
    tipo varchar(30) DEFAULT 'ordenacao'
);
CREATE INDEX IF NOT EXISTS idxordenacaocodordenacao ON ordenacao (codordenacao);
CREATE INDEX IF NOT EXISTS idxordenacaomodulo ON ordenacao (modulo);

CREATE TABLE IF NOT EXISTS ordenacaocampo (
    codordenacaocampo serial PRIMARY KEY,
    codordenacao integer REFERENCES ordenacao (codordenacao),
    campo varchar(150) DEFAULT '',
    caption varchar(150) DEFAULT '',
    decrescente boolean DEFAULT false,
    posicao integer,
    condicao varchar(10) DEFAULT '',
    condicaovalor varchar(150) DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idxordenacaocamposcodordenacao ON ordenacaocampo (codordenacao);
CREATE INDEX IF NOT EXISTS idxordenacaocamposcodordenacaocampo ON ordenacaocampo (codordenacaocampo);

CREATE TABLE IF NOT EXISTS relatorio (
    codrelatorio serial PRIMARY KEY,
    nomerelatorio varchar(150),
    modulo varchar(150) DEFAULT '',
    orientacao varchar(10) DEFAULT 'Retrato',
    numerorelatorio integer,
    arquivorelatorio bytea,
    datarelatorio date,
    tabelamodulo varchar(150) DEFAULT '',
    tamanhofonte integer DEFAULT 10,
    zebrado boolean DEFAULT true
);
CREATE INDEX IF NOT EXISTS idxrelatoriocodrelatorio ON relatorio (codrelatorio);
CREATE INDEX IF NOT EXISTS idxrelatoriomodulo ON relatorio (modulo);

CREATE TABLE IF NOT EXISTS relatoriocampo (
    codrelatoriocampo serial PRIMARY KEY,
    codrelatorio integer,
    campo varchar(150) DEFAULT '',
    caption varchar(150) DEFAULT '',
    posicao integer,
    visivel boolean DEFAULT false,
    largura double precision DEFAULT 0,
    agrupar boolean DEFAULT false,
    totalizar boolean DEFAULT false,
    tipocampo varchar(30) DEFAULT '',
    alinhamento varchar(15) DEFAULT 'Esquerda',
    formula varchar(1000) DEFAULT '',
    formato varchar(25) DEFAULT 'Nenhuma'
);
CREATE INDEX IF NOT EXISTS idxrelatoriocampocodrelatorio ON relatoriocampo (codrelatorio);
CREATE INDEX IF NOT EXISTS idxrelatoriocampocodrelatoriocampo ON relatoriocampo (codrelatoriocampo);

CREATE TABLE IF NOT EXISTS relatoriofiltro (
    codrelatoriofiltro serial PRIMARY KEY,
    codrelatorio integer,
    filtro varchar(150) DEFAULT '',
    campo varchar(150) DEFAULT '',
    caption varchar(150) DEFAULT '',
    valorpadrao varchar(150) DEFAULT '',
    posicao integer,
    tipocampo varchar(30) DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idxrelatoriofiltrocodrelatorio ON relatoriofiltro (codrelatorio);
CREATE INDEX IF NOT EXISTS idxrelatoriofiltrocodrelatoriofiltro ON relatoriofiltro (codrelatoriofiltro);

CREATE TABLE IF NOT EXISTS relatorioordenacao (
    codrelatorioordenacao serial PRIMARY KEY,
    codrelatorio integer,
    campo varchar(150) DEFAULT '',
    caption varchar(150) DEFAULT '',
    decrescente boolean DEFAULT false,
    posicao integer
);
CREATE INDEX IF NOT EXISTS idxrelatorioordenacaocodrelatorio ON relatorioordenacao (codrelatorio);
CREATE INDEX IF NOT EXISTS idxrelatorioordenacaocodrelatorioordenacao ON relatorioordenacao (codrelatorioordenacao);

CREATE TABLE IF NOT EXISTS copiadeseguranca (
    codcopiaseguranca serial PRIMARY KEY,
    codusuariologado integer,
    datahoracopiaseguranca timestamp DEFAULT now(),
    modulo varchar(10)
);

CREATE TABLE IF NOT EXISTS operacaoadm (
    codoperacaoadm serial PRIMARY KEY,
    formulario varchar(50),
    codusuario integer,
    dataoperacao timestamp,
    tipooperacao varchar(150)
);
