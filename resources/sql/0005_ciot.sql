-- CIOT operations, their origin and destination pairs and the route configuration.

CREATE TABLE IF NOT EXISTS ciot (
    codciot serial PRIMARY KEY,
    tipo_documento varchar(10) NOT NULL,
    cod_documento integer NOT NULL,
    rota_usada varchar(10) NOT NULL,
    ipef_usada varchar(20),
    numero_ciot varchar(16),
    protocolo varchar(40),
    cnpjcpf_responsavel varchar(14),
    status varchar(15) DEFAULT 'Pendente' NOT NULL,
    mensagem_retorno varchar(500),
    data_geracao timestamp,
    data_cancelamento timestamp,
    data_retificacao timestamp,
    data_encerramento timestamp,
    justificativa varchar(500),
    request_payload text,
    response_payload text,
    datacadastro timestamp DEFAULT now(),
    dataalteracao timestamp,
    codcidade_origem integer REFERENCES cidade (codcidade) ON DELETE SET NULL,
    codcidade_destino integer REFERENCES cidade (codcidade) ON DELETE SET NULL,
    lat_origem double precision,
    lon_origem double precision,
    lat_destino double precision,
    lon_destino double precision,
    tipo_operacao smallint,
    codigo_natureza_carga varchar(8),
    codigo_tipo_carga smallint,
    peso_carga_kg double precision,
    valor_frete double precision,
    valor_adiantamento double precision,
    valor_pedagio double precision,
    CONSTRAINT chk_ciot_tipo_documento CHECK (tipo_documento IN ('MDFe', 'CTe')),
    CONSTRAINT chk_ciot_status CHECK (status IN ('Pendente', 'Gerado', 'Cancelado', 'Encerrado', 'Retificado', 'Erro')),
    CONSTRAINT chk_ciot_rota_usada CHECK (rota_usada IN ('IPEF', 'ANTT', 'Externo'))
);
CREATE INDEX IF NOT EXISTS idx_ciot_doc ON ciot (tipo_documento, cod_documento);
CREATE INDEX IF NOT EXISTS idx_ciot_status ON ciot (status);
CREATE INDEX IF NOT EXISTS idx_ciot_numero ON ciot (numero_ciot);
CREATE INDEX IF NOT EXISTS idx_ciot_codcidade_origem ON ciot (codcidade_origem);
CREATE INDEX IF NOT EXISTS idx_ciot_codcidade_destino ON ciot (codcidade_destino);

CREATE TABLE IF NOT EXISTS ciot_configuracao (
    codciotconfiguracao serial PRIMARY KEY,
    rota varchar(10) DEFAULT 'IPEF' NOT NULL,
    ipef varchar(20),
    ambiente varchar(20) DEFAULT 'Homologacao' NOT NULL,
    usuario varchar(100),
    senha varchar(100),
    integrador varchar(100),
    token varchar(255),
    url_customizada varchar(255),
    certificado_numserie varchar(80),
    caminho_log varchar(255),
    caminho_xml varchar(255),
    datacadastro timestamp DEFAULT now(),
    dataalteracao timestamp,
    CONSTRAINT chk_ciot_configuracao_rota CHECK (rota IN ('IPEF', 'ANTT')),
    CONSTRAINT chk_ciot_configuracao_ambiente CHECK (ambiente IN ('Homologacao', 'Producao'))
);

CREATE TABLE IF NOT EXISTS ciot_origemdestino (
    codciotorigemdestino serial PRIMARY KEY,
    codciot integer NOT NULL REFERENCES ciot (codciot) ON DELETE CASCADE,
    ordem integer DEFAULT 1 NOT NULL,
    codcidade_origem integer REFERENCES cidade (codcidade) ON DELETE SET NULL,
    cep_origem varchar(8),
    lat_origem double precision,
    lon_origem double precision,
    codcidade_destino integer REFERENCES cidade (codcidade) ON DELETE SET NULL,
    cep_destino varchar(8),
    lat_destino double precision,
    lon_destino double precision,
    distancia_km integer DEFAULT 0 NOT NULL,
    created_at timestamp DEFAULT now(),
    updated_at timestamp DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_ciot_origemdestino_codciot ON ciot_origemdestino (codciot);
CREATE OR REPLACE TRIGGER tg_atualizar_timestamp_ciot_origemdestino
    BEFORE UPDATE ON ciot_origemdestino FOR EACH ROW EXECUTE FUNCTION atualizar_timestamp();
