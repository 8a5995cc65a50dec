-- Base schema: the tables that the company database shares with the other programs of the
-- family, the functions the program relies on and the first configuration rows. Every
-- statement may run again on a database that already has its effect.

CREATE OR REPLACE FUNCTION remove_acento(text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT AS
$$ SELECT translate($1, 'áàãâäÁÀÃÂÄéèêëÉÈÊËíìîïÍÌÎÏóòõôöÓÒÕÔÖúùûüÚÙÛÜñÑçÇÿýÝ',
                        'aaaaaAAAAAeeeeEEEEiiiiIIIIoooooOOOOOuuuuUUUUnNcCyyY') $$;

CREATE OR REPLACE FUNCTION atualizar_timestamp() RETURNS trigger
    LANGUAGE plpgsql AS
$$
BEGIN
    NEW.updated_at := date_trunc('second', localtimestamp);
    RETURN NEW;
END;
$$;

CREATE TABLE IF NOT EXISTS regimetributario (codregime serial PRIMARY KEY);
ALTER TABLE regimetributario
    ADD COLUMN IF NOT EXISTS nomeregime varchar(41),
    ADD COLUMN IF NOT EXISTS aliquota double precision DEFAULT 0;

CREATE TABLE IF NOT EXISTS cidade (codcidade serial PRIMARY KEY);
ALTER TABLE cidade
    ADD COLUMN IF NOT EXISTS nomecidade varchar(41),
    ADD COLUMN IF NOT EXISTS uf varchar(2),
    ADD COLUMN IF NOT EXISTS codigomunicipio integer,
    ADD COLUMN IF NOT EXISTS exterior boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS regiao varchar(50),
    ADD COLUMN IF NOT EXISTS created_at timestamp,
    ADD COLUMN IF NOT EXISTS updated_at timestamp;
CREATE INDEX IF NOT EXISTS idx_cidade_codigomunicipio ON cidade (codigomunicipio);
CREATE OR REPLACE TRIGGER tg_atualizar_timestamp_cidade
    BEFORE UPDATE ON cidade FOR EACH ROW EXECUTE FUNCTION atualizar_timestamp();

-- Model and series texts are kept without padding, so "01" reads back as "01".
CREATE TABLE IF NOT EXISTS modeloserie (codmodeloserie serial PRIMARY KEY);
ALTER TABLE modeloserie
    ADD COLUMN IF NOT EXISTS modelo varchar(2),
    ADD COLUMN IF NOT EXISTS serie varchar(3),
    ADD COLUMN IF NOT EXISTS subserie varchar(2) DEFAULT '',
    ADD COLUMN IF NOT EXISTS numeroinicionf integer DEFAULT 0,
    ADD COLUMN IF NOT EXISTS notamanual boolean DEFAULT false;

CREATE TABLE IF NOT EXISTS emitente (codemitente serial PRIMARY KEY);
ALTER TABLE emitente
    ADD COLUMN IF NOT EXISTS codregime integer NOT NULL REFERENCES regimetributario (codregime),
    ADD COLUMN IF NOT EXISTS codcidade integer NOT NULL REFERENCES cidade (codcidade),
    ADD COLUMN IF NOT EXISTS razaosocial varchar(60),
    ADD COLUMN IF NOT EXISTS nomefantasia varchar(41),
    ADD COLUMN IF NOT EXISTS responsavel varchar(41),
    ADD COLUMN IF NOT EXISTS cep varchar(9),
    ADD COLUMN IF NOT EXISTS logradouro varchar(41),
    ADD COLUMN IF NOT EXISTS numero varchar(10),
    ADD COLUMN IF NOT EXISTS complemento varchar(10),
    ADD COLUMN IF NOT EXISTS bairro varchar(41),
    ADD COLUMN IF NOT EXISTS telefone varchar(14),
    ADD COLUMN IF NOT EXISTS fax varchar(14),
    ADD COLUMN IF NOT EXISTS celular varchar(15),
    ADD COLUMN IF NOT EXISTS cnpjcpf varchar(18),
    ADD COLUMN IF NOT EXISTS inscricaoestadualrg varchar(20),
    ADD COLUMN IF NOT EXISTS inscricaomunicipal varchar(10),
    ADD COLUMN IF NOT EXISTS email varchar(100),
    ADD COLUMN IF NOT EXISTS site varchar(100),
    ADD COLUMN IF NOT EXISTS cnaeprimario varchar(20),
    ADD COLUMN IF NOT EXISTS cnaesecundario varchar(20),
    ADD COLUMN IF NOT EXISTS codultimomodelo integer,
    ADD COLUMN IF NOT EXISTS cpfresponsavel varchar(18) DEFAULT '',
    ADD COLUMN IF NOT EXISTS cei varchar(12) DEFAULT '',
    ADD COLUMN IF NOT EXISTS atividadepreponderante varchar(25),
    ADD COLUMN IF NOT EXISTS whatsapp varchar(14),
    ADD COLUMN IF NOT EXISTS industria boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS farmacia boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS excessofaturamento boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS mei boolean DEFAULT false;

-- The tax-regime code of each issuing company: 1 Simples Nacional, 2 Simples Nacional over the
-- revenue limit, 4 MEI, 3 any other regime.
CREATE OR REPLACE VIEW vcrtemitente AS
SELECT e.codemitente,
       CASE
           WHEN r.nomeregime ILIKE '%Simples%' AND NOT coalesce(e.mei, false) THEN
               CASE WHEN coalesce(e.excessofaturamento, false) THEN 2 ELSE 1 END
           WHEN r.nomeregime ILIKE '%Simples%' AND NOT coalesce(e.excessofaturamento, false) THEN 4
           ELSE 3
       END AS crt
  FROM emitente e
  JOIN regimetributario r ON r.codregime = e.codregime;

CREATE TABLE IF NOT EXISTS contador (codcontador serial PRIMARY KEY);
ALTER TABLE contador
    ADD COLUMN IF NOT EXISTS codcidade integer,
    ADD COLUMN IF NOT EXISTS nome varchar(60),
    ADD COLUMN IF NOT EXISTS cpf varchar(18),
    ADD COLUMN IF NOT EXISTS crc varchar(20),
    ADD COLUMN IF NOT EXISTS cnpj varchar(18),
    ADD COLUMN IF NOT EXISTS endereco varchar(60),
    ADD COLUMN IF NOT EXISTS numero varchar(10),
    ADD COLUMN IF NOT EXISTS complemento varchar(60),
    ADD COLUMN IF NOT EXISTS bairro varchar(41),
    ADD COLUMN IF NOT EXISTS fone varchar(15),
    ADD COLUMN IF NOT EXISTS fax varchar(15),
    ADD COLUMN IF NOT EXISTS email varchar(100),
    ADD COLUMN IF NOT EXISTS cep varchar(9),
    ADD COLUMN IF NOT EXISTS baixarxml varchar(15) DEFAULT 'Nenhum';

CREATE TABLE IF NOT EXISTS funcionario (codfuncionario serial PRIMARY KEY);
ALTER TABLE funcionario
    ADD COLUMN IF NOT EXISTS codcidade integer,
    ADD COLUMN IF NOT EXISTS nome varchar(60),
    ADD COLUMN IF NOT EXISTS cpf varchar(18),
    ADD COLUMN IF NOT EXISTS rg varchar(20),
    ADD COLUMN IF NOT EXISTS logradouro varchar(60),
    ADD COLUMN IF NOT EXISTS numero varchar(10),
    ADD COLUMN IF NOT EXISTS bairro varchar(41),
    ADD COLUMN IF NOT EXISTS cep varchar(9),
    ADD COLUMN IF NOT EXISTS telefone varchar(15),
    ADD COLUMN IF NOT EXISTS celular varchar(15),
    ADD COLUMN IF NOT EXISTS email varchar(100),
    ADD COLUMN IF NOT EXISTS datanascimento date,
    ADD COLUMN IF NOT EXISTS usuario varchar(50),
    ADD COLUMN IF NOT EXISTS senha varchar(50),
    ADD COLUMN IF NOT EXISTS administrador boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS inativo boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS restauranteimprimirfechamentoembranco boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS alertacorrecaort boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS created_at timestamp,
    ADD COLUMN IF NOT EXISTS updated_at timestamp;
CREATE OR REPLACE TRIGGER tg_atualizar_timestamp_funcionario
    BEFORE UPDATE ON funcionario FOR EACH ROW EXECUTE FUNCTION atualizar_timestamp();

CREATE TABLE IF NOT EXISTS configuracao (codconfiguracao serial PRIMARY KEY);
ALTER TABLE configuracao
    ADD COLUMN IF NOT EXISTS versaobanco varchar(20),
    ADD COLUMN IF NOT EXISTS horabackup varchar(15),
    ADD COLUMN IF NOT EXISTS emailusuariobackup varchar(55),
    ADD COLUMN IF NOT EXISTS usuariobackup varchar(50),
    ADD COLUMN IF NOT EXISTS senhabackup varchar(50),
    ADD COLUMN IF NOT EXISTS portabackup varchar(8),
    ADD COLUMN IF NOT EXISTS hostbackup varchar(50),
    ADD COLUMN IF NOT EXISTS emaildestinatariobackup varchar(55),
    ADD COLUMN IF NOT EXISTS enviacopiasegurancaporemail boolean,
    ADD COLUMN IF NOT EXISTS copiasegurancaautomatica boolean DEFAULT true,
    ADD COLUMN IF NOT EXISTS naoefetuarcopia boolean DEFAULT false,
    ADD COLUMN IF NOT EXISTS pdvprefixocartao varchar(30);
INSERT INTO configuracao (versaobanco) SELECT NULL WHERE NOT EXISTS (SELECT 1 FROM configuracao);

-- Stored values of the point-of-sale, sales and NF-e programs that this program reads.
CREATE TABLE IF NOT EXISTS dadospaf (coddadospaf serial PRIMARY KEY);
ALTER TABLE dadospaf ADD COLUMN IF NOT EXISTS versao varchar(20);

CREATE TABLE IF NOT EXISTS cliente (codcliente serial PRIMARY KEY);
ALTER TABLE cliente
    ADD COLUMN IF NOT EXISTS codcidade integer,
    ADD COLUMN IF NOT EXISTS razaosocialnome varchar(65),
    ADD COLUMN IF NOT EXISTS cnpjcpf varchar(18),
    ADD COLUMN IF NOT EXISTS cep varchar(9),
    ADD COLUMN IF NOT EXISTS entrega_codcidade integer,
    ADD COLUMN IF NOT EXISTS entrega_cep varchar(9);

CREATE TABLE IF NOT EXISTS venda (codvenda serial PRIMARY KEY);
ALTER TABLE venda
    ADD COLUMN IF NOT EXISTS codcliente integer,
    ADD COLUMN IF NOT EXISTS numeronf integer,
    ADD COLUMN IF NOT EXISTS dataemisao date,
    ADD COLUMN IF NOT EXISTS valortotalnf double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valortotalproduto double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS pesobruto double precision DEFAULT 0;

CREATE TABLE IF NOT EXISTS nfe (codnfe serial PRIMARY KEY);
ALTER TABLE nfe
    ADD COLUMN IF NOT EXISTS codvenda integer,
    ADD COLUMN IF NOT EXISTS numerorecibo varchar(20),
    ADD COLUMN IF NOT EXISTS numeroprotocolo varchar(20),
    ADD COLUMN IF NOT EXISTS idnfe varchar(44),
    ADD COLUMN IF NOT EXISTS status varchar(20),
    ADD COLUMN IF NOT EXISTS nregistrodepec varchar(15),
    ADD COLUMN IF NOT EXISTS nregistrocompleto varchar(30),
    ADD COLUMN IF NOT EXISTS codigoretornoerro integer;

CREATE TABLE IF NOT EXISTS participante (codparticipante serial PRIMARY KEY);
ALTER TABLE participante
    ADD COLUMN IF NOT EXISTS codcidade integer,
    ADD COLUMN IF NOT EXISTS cep varchar(9);

CREATE TABLE IF NOT EXISTS cte (codcte serial PRIMARY KEY);
ALTER TABLE cte
    ADD COLUMN IF NOT EXISTS numerocte integer,
    ADD COLUMN IF NOT EXISTS datahoraemissao timestamp,
    ADD COLUMN IF NOT EXISTS valordacarga double precision DEFAULT 0,
    ADD COLUMN IF NOT EXISTS codcidadefimprestacao integer,
    ADD COLUMN IF NOT EXISTS tiporecebedor varchar(20),
    ADD COLUMN IF NOT EXISTS codrecebedor integer,
    ADD COLUMN IF NOT EXISTS coddestinatario integer;

CREATE TABLE IF NOT EXISTS xmlcte (codxmlcte serial PRIMARY KEY);
ALTER TABLE xmlcte
    ADD COLUMN IF NOT EXISTS codcte integer,
    ADD COLUMN IF NOT EXISTS status varchar(20),
    ADD COLUMN IF NOT EXISTS chaveacesso varchar(44);

CREATE TABLE IF NOT EXISTS qtdcargacet (codqtdcargacet serial PRIMARY KEY);
ALTER TABLE qtdcargacet
    ADD COLUMN IF NOT EXISTS codcte integer,
    ADD COLUMN IF NOT EXISTS unidade varchar(10),
    ADD COLUMN IF NOT EXISTS quantidade double precision DEFAULT 0;

CREATE TABLE IF NOT EXISTS ctenf (codctenf serial PRIMARY KEY);
ALTER TABLE ctenf
    ADD COLUMN IF NOT EXISTS codcte integer,
    ADD COLUMN IF NOT EXISTS pesototal double precision DEFAULT 0;

-- The maker's program list as the version service returns it.
CREATE TABLE IF NOT EXISTS programas (codprogramas serial PRIMARY KEY);
ALTER TABLE programas
    ADD COLUMN IF NOT EXISTS nomeprograma varchar(100),
    ADD COLUMN IF NOT EXISTS obs varchar(80),
    ADD COLUMN IF NOT EXISTS versao integer,
    ADD COLUMN IF NOT EXISTS projeto varchar(200),
    ADD COLUMN IF NOT EXISTS url varchar,
    ADD COLUMN IF NOT EXISTS nomeexe varchar(100);
