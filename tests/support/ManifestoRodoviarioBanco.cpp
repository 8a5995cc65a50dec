/*
 * Fills a database with one consistent set of rows for a road manifest, by plain SQL run one
 * statement at a time. GravaCadastrosRodoviarios writes the registers and collects their generated
 * keys in a TManifestoGravado; GravaManifestoRodoviario calls it first, then binds those keys into
 * the manifest and its child rows. Both go through Executa, which reports a failed statement to
 * the running test and hands back 0. The cities, the tax regime and the model 58 series are looked
 * up, not written, so the database must hold them beforehand. No transaction is opened here.
 */
#include "ManifestoRodoviarioBanco.h"

#include "PkiTeste.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {
// Runs the statement with its values bound in order; the first column of the first row (the
// key of an INSERT ... RETURNING), 0 when there is none.
int Executa(QSqlDatabase &db, const QString &sql, std::initializer_list<QVariant> valores = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        // ADD_FAILURE marks the test as failed but does not stop it: the caller goes on with 0 as
        // the key, so later statements that bind it may fail as well. The first failure reported
        // is the one to look at.
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return 0;
    }
    // Bound by position: the first value goes to the first question mark, so the list must follow
    // the order of the placeholders in the statement.
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return 0;
    }
    // An INSERT without RETURNING has no row and gives 0. A NULL gives 0 too, as when min() runs
    // over no rows, and neither counts as a failure.
    return q.next() ? q.value(0).toInt() : 0;
}
} // namespace

// The handle is taken by value, but copies of a QSqlDatabase share one connection, so the rows
// land in the caller's database and in its transaction, if it has one open.
TManifestoGravado GravaCadastrosRodoviarios(QSqlDatabase db)
{
    TManifestoGravado k;
    const QString cnpj = u"11.222.333/0001-81"_s;
    // A city that is not in the table leaves its key at 0 without a failure here; the trouble
    // shows only where the key is used.
    k.codcidadeCarrega = Executa(db, u"SELECT codcidade FROM cidade WHERE codigomunicipio = 3550308"_s);
    k.codcidadeDescarga = Executa(db, u"SELECT codcidade FROM cidade WHERE codigomunicipio = 3304557"_s);
    // Whichever regime has the lowest key will do: the issuer only needs one that exists.
    const int regime = Executa(db, u"SELECT min(codregime) FROM regimetributario"_s);
    k.codmodeloserie = Executa(db, u"SELECT min(codmodeloserie) FROM modeloserie WHERE modelo = '58'"_s);

    // Fourteen columns, fourteen values in the same order. The issuer is placed in the loading
    // city.
    k.codemitente = Executa(
        db,
        u"INSERT INTO emitente (codregime, codcidade, razaosocial, nomefantasia, responsavel, cep, logradouro, numero,"
        " complemento, bairro, telefone, cnpjcpf, inscricaoestadualrg, email) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
        " ?, ?, ?, ?) RETURNING codemitente"_s,
        {regime, k.codcidadeCarrega, QString::fromUtf8(TPkiTeste::kRazaoCliente), u"TESTE"_s, u"FULANO"_s,
         u"01001-000"_s, u"RUA DAS FLORES"_s, u"100"_s, u"SALA 2"_s, u"CENTRO"_s, u"(11)3333-4444"_s, cnpj,
         u"111.111.111.111"_s, u"fiscal@teste.com.br"_s});
    k.codconfiguracaomdfe =
        Executa(db,
                u"INSERT INTO configuracaomdfe (formaemissao, caminhorespostas, caminhoxml, ufambiente, tipoambiente,"
                " versaodocumento, tipoemitente, emailporta) VALUES ('Normal', '', '', 'SP', 'Homologação', '3.00',"
                " 'Prestador de Serviço de Transporte', 587) RETURNING codconfiguracaomdfe"_s);

    // Owned by the issuer ('Emitente'), so the owner's name, document and state are left out; the
    // trailer below belongs to a third party and fills them in.
    k.codveiculo = Executa(
        db,
        u"INSERT INTO veiculomdfe (placa, ufplaca, renanvan, tarakg, capacidadekg, capacidadem3, tiporodado,"
        " tipocarroceria, rntrcveiculo, cint, emitenteproprietario, tipoveiculo, tipotransportador)"
        " VALUES ('ABC1D23', 'SP', '12345678901', 9000, 25000, 80, 'Cavalo Mecânico', 'Não Aplicável', '12345678',"
        " 'V1', 'Emitente', 'Tração', '') RETURNING codveiculomdfe"_s);
    k.codreboque = Executa(
        db,
        u"INSERT INTO veiculomdfe (placa, ufplaca, renanvan, tarakg, capacidadekg, capacidadem3, tiporodado,"
        " tipocarroceria, emitenteproprietario, nome, cpfcnpj, ie, uf, tipoproprietario, rntrcproprietario,"
        " tipoveiculo, tipotransportador) VALUES ('XYZ9K87', 'MG', '98765432109', 7000, 30000, 90, 'Não Aplicável',"
        " 'Fechada/Baú', 'Terceiro', 'TRANSPORTES TERCEIRO LTDA', '12.345.678/0001-95', 'ISENTO', 'MG', 'Outros',"
        " '87654321', 'Reboque', '') RETURNING codveiculomdfe"_s);
    k.codcondutor =
        Executa(db,
                u"INSERT INTO condutormdfe (nomecondutor, cpfcondutor, tipo_vinculo) VALUES ('JOSE DA SILVA',"
                " '123.456.789-09', 'CLT') RETURNING codcondutor"_s);
    k.codcontratante = Executa(
        db,
        u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('CONTRATANTE EXEMPLO SA', '11222333000181')"
        " RETURNING codcontratante"_s);
    k.codseguradora =
        Executa(db,
                u"INSERT INTO seguradora (razaosocialnome, cnpj) VALUES ('SEGURADORA EXEMPLO', '60.701.190/0001-04')"
                " RETURNING codseguradora"_s);
    k.codinstituicao =
        Executa(db,
                u"INSERT INTO instituicao_pagamento (nome, cnpjipef, codbanco, codagencia, chavepix) VALUES"
                " ('BANCO EXEMPLO', '', '001', '1234', 'pix@teste.com.br') RETURNING codinstituicaopagamento"_s);
    k.codvenda = Executa(db, u"INSERT INTO venda (numeronf, valortotalnf) VALUES (555, 1500) RETURNING codvenda"_s);
    // The access key is the same text that GravaManifestoRodoviario puts in nfemdfe, and it holds
    // the sale's invoice number, 555. Change them together.
    Executa(db, u"INSERT INTO nfe (codvenda, idnfe, status) VALUES (?, ?, 'Autorizado')"_s,
            {k.codvenda, u"35240311222333000181550010000005551000005550"_s});
    // Only the key of this row is needed; the CT-e's number, access key and value are written in
    // ctemdfe.
    k.codcte = Executa(db, u"INSERT INTO cte DEFAULT VALUES RETURNING codcte"_s);
    k.codapolice = Executa(db,
                           u"INSERT INTO apolice_seguro (codseguradora, responsavel, numero_apolice) VALUES (?,"
                           " 'Emitente', 'APOLICE-123') RETURNING codapolice"_s,
                           {k.codseguradora});
    return k;
}

TManifestoGravado GravaManifestoRodoviario(QSqlDatabase db)
{
    // The registers come first because the rows below bind their keys. The same struct is then
    // completed with codmdfe, codseguromdfe and codinfpag.
    TManifestoGravado k = GravaCadastrosRodoviarios(db);
    const QString cnpj = u"11.222.333/0001-81"_s;
    // The totals agree with the documents linked below: one NF-e of 1000 and one CT-e of 500 make
    // valormercadoria 1500. Only the tractor is named in this row.
    k.codmdfe = Executa(
        db,
        u"INSERT INTO mdfe (codmodeloserie, codveiculomdfe, numerodfe, cmdf, datahoraemissao, datahorainicioviagem,"
        " uf, localdedescarregamento, modalidade, formaemissao, tipoemitente, qtdcte, qtdnfe, valormercadoria,"
        " pesobruto, undpesobruto, inffisco, infcontribuinte, nsequenciaenvento, tipocarga, produtopredominante,"
        " gtinproduto, ncmproduto, cepcarregamento, cepdescarregamento, ciot, ciot_cnpjcpf, categcombveic,"
        " indcarregaposterior) VALUES (?, ?, 1, 45678, '2024-03-05 14:07:09', '2024-03-05 18:00:00', 'SP', 'RJ',"
        " 'Rodoviário', 'Normal', 'Prestador de Serviço de Transporte', 1, 1, 1500, 1250.5, 'KG', 'INFORMACAO AO"
        " FISCO', 'Informação complementar', 0, 'Carga Geral', 'PECAS AUTOMOTIVAS', 'SEM GTIN', '87089990',"
        " '01001-000', '20010-000', '123456789012', ?, 'Veículo Comercial 6 eixos', 0) RETURNING codmdfe"_s,
        {k.codmodeloserie, k.codveiculo, cnpj});
    Executa(db,
            u"INSERT INTO xmlmdfe (codmdfe, numerorecibo, numeroprotocolo, idmdfe, status) VALUES (?, '', '', '',"
            " 'Digitado')"_s,
            {k.codmdfe});
    // The trailer hangs on the manifest through this table, as number 1 in the sequence.
    Executa(db, u"INSERT INTO veiculonomdfe (codmdfe, sequencia, codveiculomdfe) VALUES (?, 1, ?)"_s,
            {k.codmdfe, k.codreboque});
    Executa(db, u"INSERT INTO condutornomdfe (codmdfe, codcondutor) VALUES (?, ?)"_s, {k.codmdfe, k.codcondutor});
    Executa(db, u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (?, ?)"_s,
            {k.codmdfe, k.codcontratante});
    // Responsible and policy number are repeated here as text, equal to those of the
    // apolice_seguro row. The returned key is needed by the endorsement that follows.
    k.codseguromdfe =
        Executa(db,
                u"INSERT INTO seguromdfe (codmdfe, codcontratante, codseguradora, responsavel, numeroapolice) VALUES"
                " (?, ?, ?, 'Emitente', 'APOLICE-123') RETURNING codseguromdfe"_s,
                {k.codmdfe, k.codcontratante, k.codseguradora});
    Executa(db, u"INSERT INTO averbacaoseguro (codseguromdfe, codmdfe, numeroaverbacao) VALUES (?, ?, 'AVERB-0001')"_s,
            {k.codseguromdfe, k.codmdfe});
    Executa(db, u"INSERT INTO localcarregamento (codcidade, codmdfe, sequencia) VALUES (?, ?, 1)"_s,
            {k.codcidadeCarrega, k.codmdfe});
    Executa(db, u"INSERT INTO municipiodescarregamento (codcidade, codmdfe) VALUES (?, ?)"_s,
            {k.codcidadeDescarga, k.codmdfe});
    Executa(db, u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (?, 'MG')"_s, {k.codmdfe});
    Executa(db,
            u"INSERT INTO nfemdfe (codvenda, codmdfe, chaveacesso, valormercadoria, pesobruto, codcidade) VALUES"
            " (?, ?, '35240311222333000181550010000005551000005550', 1000, 800, ?)"_s,
            {k.codvenda, k.codmdfe, k.codcidadeDescarga});
    Executa(db,
            u"INSERT INTO ctemdfe (codcte, codmdfe, numerocte, chaveacesso, valortotalnf, codcidade) VALUES"
            " (?, ?, 77, '35240311222333000181570010000000771000000770', 500, ?)"_s,
            {k.codcte, k.codmdfe, k.codcidadeDescarga});
    Executa(db, u"INSERT INTO cnpjcpfmdfe (codmdfe, sequencia, cpfcnpj) VALUES (?, 1, '12345678000195')"_s,
            {k.codmdfe});
    Executa(db,
            u"INSERT INTO pedagio (codmdfe, cnpjempresafornecedoracnpj, numerocomprovamente,"
            " cnpjresponsavelpagamento, cpfresponsavelpagamento, sequencia, valorvalepedagio, tpvalepedagio)"
            " VALUES (?, '60701190000104', 'COMPRA-123', ?, '', 1, 85.40, '01')"_s,
            {k.codmdfe, QString::fromUtf8(TPkiTeste::kCnpjCliente)});
    // The sums close: an advance of 1000 plus the single instalment of 2000 below make the total
    // of 3000, which is also the value of the one component.
    k.codinfpag =
        Executa(db,
                u"INSERT INTO mdfe_infpag (codmdfe, codcontratante, valortotal, indpag, cnpjipef, codbanco, codagencia,"
                " chavepix, codinstituicaopagamento, vadiant) VALUES (?, ?, 3000, 'À Prazo', '', '001', '1234',"
                " 'pix@teste.com.br', ?, 1000) RETURNING codmdfe_infpag"_s,
                {k.codmdfe, k.codcontratante, k.codinstituicao});
    Executa(db, u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp, xcomp) VALUES (?, '04', 3000, 'FRETE')"_s,
            {k.codinfpag});
    Executa(db,
            u"INSERT INTO mdfe_infprazo (codmdfe_infpag, nparcela, dvenc, vparcela) VALUES (?, 1, '2024-04-05',"
            " 2000)"_s,
            {k.codinfpag});
    // Tied to the manifest by tipo_documento and cod_documento together, with the same CIOT number
    // as in the mdfe row.
    Executa(db,
            u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, numero_ciot, cnpjcpf_responsavel,"
            " status) VALUES ('MDFe', ?, 'ANTT', '123456789012', ?, 'Gerado')"_s,
            {k.codmdfe, QString::fromUtf8(TPkiTeste::kCnpjCliente)});
    return k;
}
