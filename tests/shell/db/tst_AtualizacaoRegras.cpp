// How the upgraded schema behaves: cascades, checks, defaults, triggers, functions and views.
#include "EsquemaAtualizado.h"

#include "TestSupport.h"
#include "db/ScriptSql.h"

using namespace Qt::StringLiterals;
using namespace consulta;

namespace {
// Runs SQL against the upgraded database and compares what comes back as text, so rules kept by
// the schema itself are tested without going through program code. Tests create their own rows and
// carry the returned keys as strings into later statements. Parent rows therefore come first, and
// whole-table counts need tables that start empty. Suites with many similar cases reuse this
// fixture with a parameter struct holding SQL or input values and, where a result is read, the
// expected text. The last group takes the base fixture directly, because it looks at the tax
// regimes the upgrade leaves behind and needs no manifest.
class RegrasDoEsquema : public EsquemaAtualizado
{
protected:
    // A manifest of the model-58 series with the given number; returns its key.
    QString InsereManifesto(int numero)
    {
        // The series key comes from the modeloserie row itself, so the caller needs only a number.
        // Without a model-58 row the SELECT yields nothing, no manifest is inserted and there is
        // no key to return.
        return Valor(Db(), u"INSERT INTO mdfe (codmodeloserie, numerodfe) SELECT codmodeloserie, %1 FROM modeloserie"
                           u" WHERE modelo = '58' RETURNING codmdfe"_s.arg(numero));
    }
    // Read again from the table on each call, so a test sees the counter as the previous INSERT or
    // DELETE left it.
    QString ProximoNumero() { return Valor(Db(), u"SELECT numeroinicionf FROM modeloserie WHERE modelo = '58'"_s); }
};

TEST_F(RegrasDoEsquema, NumeroDaSerieSobeNaInclusaoEVoltaSoComOUltimo)
{
    // A start of 10 keeps the counter apart from the manifest numbers 1 and 2 used below. The
    // expected values move one step from 10 and do not follow numerodfe.
    Executa(Db(), u"UPDATE modeloserie SET numeroinicionf = 10 WHERE modelo = '58'"_s);
    const QString unico = InsereManifesto(1);
    EXPECT_EQ(ProximoNumero(), u"11"_s);
    Executa(Db(), u"DELETE FROM mdfe WHERE codmdfe = "_s + unico);
    EXPECT_EQ(ProximoNumero(), u"10"_s);

    // Two manifests take the counter from 10 to 12, which gives the deletions below an older and a
    // newest row to tell apart.
    const QString antigo = InsereManifesto(1);
    const QString novo = InsereManifesto(2);
    EXPECT_EQ(ProximoNumero(), u"12"_s);
    // Giving back the older number would hand out 11 again while manifest 2 holds it.
    Executa(Db(), u"DELETE FROM mdfe WHERE codmdfe = "_s + antigo);
    EXPECT_EQ(ProximoNumero(), u"12"_s);
    Executa(Db(), u"DELETE FROM mdfe WHERE codmdfe = "_s + novo);
    // One step back, not two: the counter goes from 12 to 11 although no manifest is left. The
    // step withheld when the older one was deleted is not made up later.
    EXPECT_EQ(ProximoNumero(), u"11"_s);
}

TEST_F(RegrasDoEsquema, ExcluirManifestoLevaTodasAsLinhasFilhas)
{
    // These five rows exist on their own and are only referred to by the manifest's children. Four
    // of them, all but the city, are counted at the end to show that the deletion stops at the
    // links.
    const QString cidade = Cidade(3550308);
    const QString veiculo = Valor(Db(), u"INSERT INTO veiculomdfe (placa) VALUES ('ABC1D23') RETURNING codveiculomdfe"_s);
    const QString condutor = Valor(Db(), u"INSERT INTO condutormdfe (nomecondutor) VALUES ('Ana') RETURNING codcondutor"_s);
    const QString contratante = Valor(Db(), u"INSERT INTO contratante (razaosocialnome) VALUES ('C') RETURNING codcontratante"_s);
    const QString seguradora = Valor(Db(), u"INSERT INTO seguradora (razaosocialnome) VALUES ('S') RETURNING codseguradora"_s);
    const QString m = InsereManifesto(7);
    // The keys of the insurance and payment rows are kept because other rows hang from them:
    // averbacaoseguro needs codseguromdfe, while mdfe_comp and mdfe_infprazo carry only
    // codmdfe_infpag. The deletion has to reach those last two through mdfe_infpag.
    const QString seguro = Valor(Db(), u"INSERT INTO seguromdfe (codmdfe, codseguradora) VALUES (%1, %2) RETURNING codseguromdfe"_s.arg(m, seguradora));
    const QString pag = Valor(Db(), u"INSERT INTO mdfe_infpag (codmdfe, codcontratante) VALUES (%1, %2) RETURNING codmdfe_infpag"_s.arg(m, contratante));
    // Fourteen inserts here plus the seguromdfe and mdfe_infpag rows above give one row in each of
    // the sixteen tables listed in filhas. A new child table needs both an insert here and a name
    // there.
    for (const QString &sql : {
             u"INSERT INTO xmlmdfe (codmdfe, status) VALUES (%1, 'Autorizado')"_s.arg(m),
             u"INSERT INTO veiculonomdfe (codmdfe, codveiculomdfe) VALUES (%1, %2)"_s.arg(m, veiculo),
             u"INSERT INTO condutornomdfe (codmdfe, codcondutor) VALUES (%1, %2)"_s.arg(m, condutor),
             u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m, contratante),
             u"INSERT INTO averbacaoseguro (codmdfe, codseguromdfe, numeroaverbacao) VALUES (%1, %2, '1')"_s.arg(m, seguro),
             u"INSERT INTO localcarregamento (codmdfe, codcidade) VALUES (%1, %2)"_s.arg(m, cidade),
             u"INSERT INTO municipiodescarregamento (codmdfe, codcidade) VALUES (%1, %2)"_s.arg(m, cidade),
             u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (%1, 'MG')"_s.arg(m),
             u"INSERT INTO nfemdfe (codmdfe, codcidade) VALUES (%1, %2)"_s.arg(m, cidade),
             u"INSERT INTO ctemdfe (codmdfe, codcidade) VALUES (%1, %2)"_s.arg(m, cidade),
             u"INSERT INTO cnpjcpfmdfe (codmdfe, cpfcnpj) VALUES (%1, '11222333000181')"_s.arg(m),
             u"INSERT INTO pedagio (codmdfe) VALUES (%1)"_s.arg(m),
             u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp) VALUES (%1, '01')"_s.arg(pag),
             u"INSERT INTO mdfe_infprazo (codmdfe_infpag, nparcela) VALUES (%1, 1)"_s.arg(pag)})
        Executa(Db(), sql);
    const QStringList filhas{u"xmlmdfe"_s, u"veiculonomdfe"_s, u"condutornomdfe"_s, u"mdfecontratante"_s,
                             u"seguromdfe"_s, u"averbacaoseguro"_s, u"localcarregamento"_s,
                             u"municipiodescarregamento"_s, u"ufspercurso"_s, u"nfemdfe"_s, u"ctemdfe"_s,
                             u"cnpjcpfmdfe"_s, u"pedagio"_s, u"mdfe_infpag"_s, u"mdfe_comp"_s, u"mdfe_infprazo"_s};
    // Builds a single query with one count per table, joined by commas in the order of filhas,
    // such as "1,1,1". A mismatch then shows by its position which table is wrong. The counts are
    // not filtered by manifest, so a stray row from elsewhere would also show.
    const QString contagem = u"SELECT "_s + QStringList([&] {
        QStringList partes;
        for (const QString &t : filhas)
            partes << u"(SELECT count(*) FROM %1)"_s.arg(t);
        return partes;
    }()).join(u" || ',' || "_s);
    // Checked before the deletion because a table that never received its row would also count 0
    // afterwards and pass for a working cascade.
    EXPECT_EQ(Valor(Db(), contagem), QStringList(filhas.size(), u"1"_s).join(u','));

    Executa(Db(), u"DELETE FROM mdfe WHERE codmdfe = "_s + m);

    EXPECT_EQ(Valor(Db(), contagem), QStringList(filhas.size(), u"0"_s).join(u','));
    // One vehicle, one driver, one contractor and one insurer add up to 4. A cascade that ran on
    // into any of these tables would lower the sum.
    EXPECT_EQ(Valor(Db(), u"SELECT (SELECT count(*) FROM veiculomdfe) + (SELECT count(*) FROM condutormdfe)"
                          u" + (SELECT count(*) FROM contratante) + (SELECT count(*) FROM seguradora)"_s),
              u"4"_s);
}

// The name becomes the suffix of the test name, so it must be unique within the suite and use only
// letters, digits and underscores.
struct CasoRecusa { const char *nome; QString sql; };
class RecusasDoEsquema : public RegrasDoEsquema, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(RecusasDoEsquema, BancoRecusa)
{
    // The SQL is printed on failure because the statement that was wrongly accepted is the useful
    // part.
    EXPECT_TRUE(Recusa(Db(), GetParam().sql)) << GetParam().sql.toStdString();
}

// In the ciot cases one column holds the unwanted value and the others hold values accepted
// elsewhere in these tests, so the refusal points to that column. The explicit NULL for
// tipo_vinculo has its own case because a default fills only an omitted column and does not
// replace a NULL that is written out. The 121 characters are one more than the length accepted
// below.
INSTANTIATE_TEST_SUITE_P(Casos, RecusasDoEsquema, ::testing::Values(
    CasoRecusa{"ciot_tipo_documento", u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada) VALUES ('NFe', 1, 'IPEF')"_s},
    CasoRecusa{"ciot_rota_usada", u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada) VALUES ('MDFe', 1, 'Outra')"_s},
    CasoRecusa{"ciot_status", u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status) VALUES ('CTe', 1, 'ANTT', 'Aberto')"_s},
    CasoRecusa{"ciot_configuracao_rota", u"INSERT INTO ciot_configuracao (rota) VALUES ('Externo')"_s},
    CasoRecusa{"ciot_configuracao_ambiente", u"INSERT INTO ciot_configuracao (ambiente) VALUES ('Teste')"_s},
    CasoRecusa{"condutor_tipo_vinculo", u"INSERT INTO condutormdfe (tipo_vinculo) VALUES ('PJ')"_s},
    CasoRecusa{"condutor_tipo_vinculo_nulo", u"INSERT INTO condutormdfe (tipo_vinculo) VALUES (NULL)"_s},
    CasoRecusa{"manifesto_filho_sem_manifesto", u"INSERT INTO ufspercurso (codmdfe, uf) VALUES (-1, 'SP')"_s},
    CasoRecusa{"produto_predominante_longo", u"INSERT INTO mdfe (produtopredominante) VALUES (repeat('x', 121))"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(RegrasDoEsquema, ValoresAceitosNosLimites)
{
    // The other side of the refusals: without it, a check that turned down everything would still
    // pass the suite above.
    for (const QString &sql : {
             // 'Externo' is valid as the route used by a ciot, yet the same word is refused as the
             // route in ciot_configuracao. The two lists of values are separate and must not be
             // merged.
             u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada) VALUES ('MDFe', 1, 'Externo')"_s,
             u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status) VALUES ('CTe', 1, 'IPEF', 'Retificado')"_s,
             u"INSERT INTO condutormdfe (tipo_vinculo) VALUES ('Equiparado')"_s,
             u"INSERT INTO mdfe (produtopredominante) VALUES (repeat('x', 120))"_s,
             u"INSERT INTO configuracaomdfe (proxyhost, emailmensagem) VALUES (repeat('h', 100), repeat('m', 5000))"_s})
        EXPECT_FALSE(Recusa(Db(), sql)) << sql.toStdString();
}

// The insert must end in RETURNING with the new key, and the reading must have %1 where that key
// goes. The expected text is what the whole SELECT gives, with several columns joined by '|'.
struct CasoPadrao { const char *nome; QString insercao; QString leitura; QString esperado; };
class PadroesDoEsquema : public RegrasDoEsquema, public ::testing::WithParamInterface<CasoPadrao> {};

TEST_P(PadroesDoEsquema, LinhaSemAColunaRecebeOPadrao)
{
    const auto &c = GetParam();
    const QString chave = Valor(Db(), c.insercao);
    // Stops here when no key came back, since the reading would otherwise end in "= " with nothing
    // after it and fail with a misleading syntax error.
    ASSERT_FALSE(chave.isEmpty());
    EXPECT_EQ(Valor(Db(), c.leitura.arg(chave)), c.esperado);
}

// Joining columns with || also tests for NULL, because one NULL makes the whole result NULL. The
// expected "||" for the audit row thus proves three empty strings, not missing values. The backup
// time cannot be known beforehand, so that case asks only whether it is less than a minute old.
INSTANTIATE_TEST_SUITE_P(Casos, PadroesDoEsquema, ::testing::Values(
    CasoPadrao{"tipo_vinculo_clt", u"INSERT INTO condutormdfe (nomecondutor) VALUES ('x') RETURNING codcondutor"_s,
               u"SELECT tipo_vinculo FROM condutormdfe WHERE codcondutor = %1"_s, u"CLT"_s},
    CasoPadrao{"auditoria_textos_vazios", u"INSERT INTO historicoregistro (codregistro) VALUES (1) RETURNING codhistoricoregistro"_s,
               u"SELECT modulo || '|' || tabelabanco || '|' || tipoalteracao FROM historicoregistro WHERE codhistoricoregistro = %1"_s,
               u"||"_s},
    CasoPadrao{"copia_de_seguranca_agora", u"INSERT INTO copiadeseguranca (codusuariologado, modulo) VALUES (1, 'Manual') RETURNING codcopiaseguranca"_s,
               u"SELECT datahoracopiaseguranca > localtimestamp - interval '1 minute' FROM copiadeseguranca WHERE codcopiaseguranca = %1"_s,
               u"true"_s},
    CasoPadrao{"ordenacao_tipo", u"INSERT INTO ordenacao (modulo) VALUES ('MDFe') RETURNING codordenacao"_s,
               u"SELECT tipo FROM ordenacao WHERE codordenacao = %1"_s, u"ordenacao"_s},
    CasoPadrao{"relatorio", u"INSERT INTO relatorio (nomerelatorio) VALUES ('r') RETURNING codrelatorio"_s,
               u"SELECT orientacao || '|' || tamanhofonte || '|' || zebrado FROM relatorio WHERE codrelatorio = %1"_s,
               u"Retrato|10|true"_s},
    CasoPadrao{"relatorio_campo", u"INSERT INTO relatoriocampo (campo) VALUES ('c') RETURNING codrelatoriocampo"_s,
               u"SELECT alinhamento || '|' || formato FROM relatoriocampo WHERE codrelatoriocampo = %1"_s,
               u"Esquerda|Nenhuma"_s},
    CasoPadrao{"configuracao_mdfe", u"INSERT INTO configuracaomdfe DEFAULT VALUES RETURNING codconfiguracaomdfe"_s,
               u"SELECT tipodanfe || '|' || formaemissao || '|' || versaodocumento || '|' || emailconseg FROM configuracaomdfe WHERE codconfiguracaomdfe = %1"_s,
               u"Retrato|Normal|3.00|true"_s},
    CasoPadrao{"ciot_pendente", u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada) VALUES ('MDFe', 1, 'IPEF') RETURNING codciot"_s,
               u"SELECT status || '|' || (datacadastro IS NOT NULL) FROM ciot WHERE codciot = %1"_s, u"Pendente|true"_s},
    CasoPadrao{"ciot_configuracao", u"INSERT INTO ciot_configuracao DEFAULT VALUES RETURNING codciotconfiguracao"_s,
               u"SELECT rota || '|' || ambiente FROM ciot_configuracao WHERE codciotconfiguracao = %1"_s, u"IPEF|Homologacao"_s},
    CasoPadrao{"tag_responsavel", u"INSERT INTO tag_pedagio (cnpj_fornecedor, numero_tag) VALUES ('1', '2') RETURNING codtagpedagio"_s,
               u"SELECT responsavel_pagamento || '|' || ativo FROM tag_pedagio WHERE codtagpedagio = %1"_s, u"Emitente|true"_s},
    CasoPadrao{"contador_baixarxml", u"INSERT INTO contador (nome) VALUES ('c') RETURNING codcontador"_s,
               u"SELECT baixarxml FROM contador WHERE codcontador = %1"_s, u"Nenhum"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(RegrasDoEsquema, ValoresDePagamentoEPedagioComecamEmZero)
{
    const QString m = InsereManifesto(3);
    const QString contratante = Valor(Db(), u"INSERT INTO contratante (razaosocialnome) VALUES ('C') RETURNING codcontratante"_s);
    // RETURNING hands back the stored row, so the default of a column left out of the INSERT can
    // be read without a second query.
    EXPECT_EQ(Valor(Db(), u"INSERT INTO pedagio (codmdfe) VALUES (%1) RETURNING valorvalepedagio"_s.arg(m)), u"0"_s);
    EXPECT_EQ(Valor(Db(), u"INSERT INTO mdfe_infpag (codmdfe, codcontratante) VALUES (%1, %2) RETURNING vadiant"_s.arg(m, contratante)),
              u"0"_s);
}

TEST_F(RegrasDoEsquema, ExcluirCidadeAnulaOuERecusada)
{
    // Two different cities, so that deleting the origin can be seen to clear one column and leave
    // the other alone.
    const QString origem = Cidade(4106902);
    const QString destino = Cidade(4205407);
    const QString ciot = Valor(Db(), u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, codcidade_origem, codcidade_destino)"
                                     u" VALUES ('MDFe', 1, 'ANTT', %1, %2) RETURNING codciot"_s.arg(origem, destino));
    Executa(Db(), u"INSERT INTO ciot_origemdestino (codciot, codcidade_origem, codcidade_destino) VALUES (%1, %2, %3)"_s
                      .arg(ciot, origem, destino));
    Executa(Db(), u"DELETE FROM cidade WHERE codcidade = "_s + origem);
    // The coalesce is needed because NULL joined to text gives NULL, which would hide the
    // destination as well. The ciot must survive with its origin emptied and its destination
    // unchanged.
    EXPECT_EQ(Valor(Db(), u"SELECT coalesce(codcidade_origem::text, 'NULL') || '|' || codcidade_destino FROM ciot WHERE codciot = "_s + ciot),
              u"NULL|"_s + destino);
    EXPECT_EQ(Valor(Db(), u"SELECT coalesce(codcidade_origem::text, 'NULL') || '|' || codcidade_destino FROM ciot_origemdestino WHERE codciot = "_s + ciot),
              u"NULL|"_s + destino);

    // A loading place follows the opposite rule: its city cannot be deleted while the row uses it,
    // whereas a ciot lets the city go and keeps an empty reference.
    const QString carrega = Cidade(3106200);
    const QString m = InsereManifesto(4);
    Executa(Db(), u"INSERT INTO localcarregamento (codmdfe, codcidade) VALUES (%1, %2)"_s.arg(m, carrega));
    EXPECT_TRUE(Recusa(Db(), u"DELETE FROM cidade WHERE codcidade = "_s + carrega));
}

TEST_F(RegrasDoEsquema, ExcluirUsuarioOuOrdenacaoEmUsoERecusado)
{
    const QString funcionario = Valor(Db(), u"INSERT INTO funcionario (nome) VALUES ('F') RETURNING codfuncionario"_s);
    // The history row is what holds the employee in place: a person named in the audit trail
    // cannot be deleted.
    Executa(Db(), u"INSERT INTO historicoregistro (codfuncionario) VALUES (%1)"_s.arg(funcionario));
    EXPECT_TRUE(Recusa(Db(), u"DELETE FROM funcionario WHERE codfuncionario = "_s + funcionario));

    // Unlike a manifest, an ordering does not take its child rows along. Its fields block the
    // deletion, so code that removes an ordering must delete them first.
    const QString ordenacao = Valor(Db(), u"INSERT INTO ordenacao (modulo) VALUES ('X') RETURNING codordenacao"_s);
    Executa(Db(), u"INSERT INTO ordenacaocampo (codordenacao, campo) VALUES (%1, 'c')"_s.arg(ordenacao));
    EXPECT_TRUE(Recusa(Db(), u"DELETE FROM ordenacao WHERE codordenacao = "_s + ordenacao));
}

// Whatever the update writes, updated_at becomes the current time to the second.
TEST_F(RegrasDoEsquema, AtualizacaoMarcaUpdatedAt)
{
    // Needed only as the parent of the ciot_origemdestino row below.
    const QString ciot = Valor(Db(), u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada) VALUES ('MDFe', 1, 'IPEF') RETURNING codciot"_s);
    // Each entry packs table, key column and key value as "table|column|value", so one loop can
    // update tables whose key columns have different names.
    const QStringList tabelas{
        Valor(Db(), u"INSERT INTO ciot_origemdestino (codciot) VALUES (%1) RETURNING 'ciot_origemdestino|codciotorigemdestino|' || codciotorigemdestino"_s.arg(ciot)),
        Valor(Db(), u"INSERT INTO tag_pedagio (cnpj_fornecedor, numero_tag) VALUES ('1', '2') RETURNING 'tag_pedagio|codtagpedagio|' || codtagpedagio"_s),
        Valor(Db(), u"INSERT INTO apolice_seguro (responsavel, numero_apolice) VALUES ('Emitente', '9') RETURNING 'apolice_seguro|codapolice|' || codapolice"_s),
        Valor(Db(), u"INSERT INTO funcionario (nome) VALUES ('F') RETURNING 'funcionario|codfuncionario|' || codfuncionario"_s),
        u"cidade|codcidade|"_s + Cidade(3304557)};
    for (const QString &t : tabelas) {
        const QString tabela = t.section(u'|', 0, 0), chave = t.section(u'|', 1, 1), valor = t.section(u'|', 2, 2);
        // The value written is wrong in both ways the next check looks at: it is years old and has
        // half a second. If it were stored as given, neither condition would hold.
        Executa(Db(), u"UPDATE %1 SET updated_at = '2000-01-01 10:00:00.5' WHERE %2 = %3"_s.arg(tabela, chave, valor));
        // The minute leaves room for a slow run and for the dropped fraction of a second. Equality
        // with date_trunc shows that no fraction was stored.
        EXPECT_EQ(Valor(Db(), u"SELECT updated_at > localtimestamp - interval '1 minute' AND updated_at = date_trunc('second', updated_at)"
                              u" FROM %1 WHERE %2 = %3"_s.arg(tabela, chave, valor)),
                  u"true"_s)
            << tabela.toStdString();
    }
}

// The program's, and the one a workstation not yet updated calls by name.
TEST_F(RegrasDoEsquema, RemoveAcentoTrocaSoALista)
{
    // Both schemas get the same three checks, so the two functions cannot drift apart unnoticed.
    // The trace tells which one failed.
    for (const QString &esquema : {u"programa_mdfe"_s, u"public"_s}) {
        SCOPED_TRACE(esquema.toStdString());
        // Letters are replaced one for one and keep their case, so input and expected text have
        // the same length and order. A letter added to the list needs its plain form at the same
        // position.
        EXPECT_EQ(Valor(Db(), u"SELECT %1.remove_acento('áàãâäÁÀÃÂÄéèêëÉÈÊËíìîïÍÌÎÏóòõôöÓÒÕÔÖúùûüÚÙÛÜñÑçÇÿýÝ')"_s.arg(esquema)),
                  u"aaaaaAAAAAeeeeEEEEiiiiIIIIoooooOOOOOuuuuUUUUnNcCyyY"_s);
        // The signs º and ª and the letter ŷ are not in the list and must come through unchanged,
        // as must spaces and punctuation.
        EXPECT_EQ(Valor(Db(), u"SELECT %1.remove_acento('São João, nº 1ª; ÇÃO ŷ')"_s.arg(esquema)),
                  u"Sao Joao, nº 1ª; CAO ŷ"_s);
        // NULL stays NULL and does not turn into an empty string.
        EXPECT_EQ(Valor(Db(), u"SELECT %1.remove_acento(NULL) IS NULL"_s.arg(esquema)), u"true"_s);
    }
}

struct CasoCrt { const char *nome; QString regime; bool excesso; bool mei; QString crt; };
class CrtDoEmitente : public RegrasDoEsquema, public ::testing::WithParamInterface<CasoCrt> {};

TEST_P(CrtDoEmitente, Calcula)
{
    const auto &c = GetParam();
    // The regime is created by name because the name, together with the two flags on the issuer,
    // is what the cases vary. The key of the new row then links the issuer to it.
    const QString regime = Valor(Db(), u"INSERT INTO regimetributario (nomeregime) VALUES ('%1') RETURNING codregime"_s.arg(c.regime));
    const QString emitente = Valor(Db(), u"INSERT INTO emitente (codregime, codcidade, excessofaturamento, mei)"
                                         u" VALUES (%1, %2, %3, %4) RETURNING codemitente"_s
                                             .arg(regime, Cidade(3550308), c.excesso ? u"true"_s : u"false"_s,
                                                  c.mei ? u"true"_s : u"false"_s));
    EXPECT_EQ(Valor(Db(), u"SELECT crt FROM vcrtemitente WHERE codemitente = "_s + emitente), c.crt);
}

// For Simples Nacional, in either letter case, no flag gives 1, excesso alone gives 2, mei alone
// gives 4 and both together give 3. Lucro Presumido gives 3 with no flags and also with both set,
// so the flags change the code only under Simples.
INSTANTIATE_TEST_SUITE_P(Casos, CrtDoEmitente, ::testing::Values(
    CasoCrt{"simples", u"Simples Nacional"_s, false, false, u"1"_s},
    CasoCrt{"simples_excesso", u"Simples Nacional"_s, true, false, u"2"_s},
    CasoCrt{"simples_mei", u"Simples Nacional - MEI"_s, false, true, u"4"_s},
    CasoCrt{"simples_excesso_e_mei", u"Simples Nacional"_s, true, true, u"3"_s},
    CasoCrt{"simples_em_maiusculas", u"SIMPLES NACIONAL"_s, false, false, u"1"_s},
    CasoCrt{"presumido", u"Lucro Presumido"_s, false, false, u"3"_s},
    CasoCrt{"presumido_com_marcas", u"Lucro Presumido"_s, true, true, u"3"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// A new database can register its issuing company: the regimes the crt rule tells apart are
// there, and each gives its code.
class RegimesIniciais : public EsquemaAtualizado
{
protected:
    static QString ScriptDosRegimes()
    {
        // Matched by the end of the name, so a different prefix does not break the lookup. The
        // first match is the one used.
        for (const TScriptAtualizacao &script : ScriptsAtualizacao())
            if (script.nome.endsWith(u"_regimes.sql"_s))
                return script.sql;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and an empty script goes back to the caller.
        ADD_FAILURE() << "sem o script dos regimes";
        return {};
    }
    // Each row becomes one string with its columns joined by '|', such as "Lucro Real|0". Ordering
    // by key makes the list comparable as a whole.
    QStringList Regimes() { return Linhas(Db(), u"SELECT nomeregime, aliquota FROM regimetributario ORDER BY codregime"_s); }
};

TEST_F(RegimesIniciais, EmpresaSeCadastraEmCadaRegime)
{
    EXPECT_EQ(Regimes(), (QStringList{u"Simples Nacional|0"_s, u"Lucro Presumido|0"_s, u"Lucro Real|0"_s}));
    // The third case reaches 4 under the plain name "Simples Nacional", so the mei flag is enough
    // and no regime with MEI in its name has to exist.
    const struct { QString regime; bool excesso, mei; QString crt; } casos[] = {
        {u"Simples Nacional"_s, false, false, u"1"_s},
        {u"Simples Nacional"_s, true, false, u"2"_s},
        {u"Simples Nacional"_s, false, true, u"4"_s},
        {u"Lucro Presumido"_s, false, false, u"3"_s},
        {u"Lucro Real"_s, false, false, u"3"_s},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.regime.toStdString());
        // Looks the regime up by name, so the issuer hangs from the row the upgrade created and
        // not from one made by the test. If the name is missing, nothing is inserted and the key
        // is empty, which the ASSERT below catches.
        const QString emitente = Valor(Db(), u"INSERT INTO emitente (codregime, codcidade, excessofaturamento, mei)"
                                             u" SELECT codregime, %1, %2, %3 FROM regimetributario"
                                             u" WHERE nomeregime = '%4' RETURNING codemitente"_s
                                                 .arg(Cidade(3550308), c.excesso ? u"true"_s : u"false"_s,
                                                      c.mei ? u"true"_s : u"false"_s, c.regime));
        ASSERT_FALSE(emitente.isEmpty());
        EXPECT_EQ(Valor(Db(), u"SELECT crt FROM vcrtemitente WHERE codemitente = "_s + emitente), c.crt);
    }
}

// Run again it adds nothing; a database that keeps regimes of its own gets none of ours.
TEST_F(RegimesIniciais, SoBancoSemRegimeRecebeOsRegimes)
{
    // The upgraded database already holds the three regimes, so this is a second run. Six rows
    // would mean the script inserts without looking.
    ExecutaScriptSql(Db(), ScriptDosRegimes());
    EXPECT_EQ(Regimes().size(), 3);
    // Issuers go first because they carry codregime: no row may still point to a regime when the
    // regimes are deleted.
    Executa(Db(), u"DELETE FROM emitente"_s);
    Executa(Db(), u"DELETE FROM regimetributario"_s);
    Executa(Db(), u"INSERT INTO regimetributario (nomeregime, aliquota) VALUES ('Normal', 1.5)"_s);
    ExecutaScriptSql(Db(), ScriptDosRegimes());
    // None of the three initial names is in the table at this point, yet none is added. The script
    // must therefore depend on the table being empty, not on which names are missing.
    EXPECT_EQ(Regimes(), QStringList{u"Normal|1.5"_s});
}
} // namespace
