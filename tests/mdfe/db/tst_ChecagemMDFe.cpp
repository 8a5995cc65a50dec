/*
 * Runs the MDF-e checks made before transmission against a test database and compares the messages
 * they give. The fixture stores a complete road manifest and adjusts it until it yields no error;
 * a test then alters rows by SQL, runs the check and looks at the result and at the lists of
 * errors and warnings. Other tests call narrower checks directly: payment sums, whether a CIOT is
 * required and whether it is ready. Since the state lives in the database, a table of cases either
 * rebuilds the manifest between cases or overwrites what the previous case left.
 */
#include "../../entities/db/BancoAtualizado.h"

#include "Controller.Mdfe.h"
#include "DTO.Mdfe.h"
#include "motor/qxMDFe.h"

#include "ManifestoRodoviarioBanco.h"
#include "TestSupport.h"

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

// Checa judges what the database holds at that moment, so a test has to run its SQL first and call
// Checa again after a further change. Messages are compared word for word, which makes a changed
// wording in the motor fail here too.
class ChecagemMDFe : public ConexaoPrincipalTeste
{
protected:
    void SetUp() override
    {
        ConexaoPrincipalTeste::SetUp();
        // Neither a skip nor a fatal failure in the base leaves this function, and the steps below
        // need its database.
        if (IsSkipped() || HasFatalFailure())
            return;
        Conecta();
        // The statements below are built from the keys returned here, so the manifest has to be
        // stored before them.
        k = GravaManifestoRodoviario(Db());
        motor = std::make_unique<TqxMDFe>(0, false);
        // A clean start: no NF-e on a provider manifest and a toll component matching the voucher.
        Executa(u"DELETE FROM nfemdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
        // This update hits each component of the payment group, so it must come before the insert,
        // or the toll component would be set to 2914.60 as well. Together they make 2914.60 +
        // 85.40 = 3000.00.
        Executa(u"UPDATE mdfe_comp SET vcomp = 2914.60 WHERE codmdfe_infpag = %1"_s.arg(k.codinfpag));
        Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp, xcomp) VALUES (%1, 'Vale Pedágio', 85.40, '')"_s
                    .arg(k.codinfpag));
    }
    // A new payment group of the manifest; its key.
    int NovoPagamento(const QString &colunas, const QString &valores)
    {
        // The column and value lists are pasted in as they are, so they must have the same length
        // and order. With both empty the commas go too, which leaves a row that holds only the
        // manifest's code. The three texts are filled in by one call, so a percent sign followed
        // by a digit inside a value is not taken for a placeholder.
        return Valor(u"INSERT INTO mdfe_infpag (codmdfe%1) VALUES (%2%3) RETURNING codmdfe_infpag"_s
                         .arg(colunas.isEmpty() ? QString() : u", "_s + colunas, QString::number(k.codmdfe),
                              valores.isEmpty() ? QString() : u", "_s + valores))
            .toInt();
    }
    void Checa()
    {
        // Both lists are emptied first, so after the call they hold the findings of this run
        // alone.
        erros.clear();
        avisos.clear();
        resultado = motor->ValidarMDFeAntesTransmissao(k.codmdfe, erros, avisos);
    }
    TManifestoGravado k;
    std::unique_ptr<TqxMDFe> motor;
    QStringList erros, avisos;
    // Return value of the last Checa; the tests expect it to be true exactly when there is no
    // error, whatever the warnings.
    bool resultado = false;
};

} // namespace

// The stored road manifest, cleaned as above, passes with the issuer-pays warning only; a driver's
// name of 60 characters, the most the MDF-e takes, is no finding.
TEST_F(ChecagemMDFe, ManifestoCompletoPassa)
{
    Executa(u"UPDATE condutormdfe SET nomecondutor = repeat('J', 60) WHERE codcondutor = %1"_s.arg(k.codcondutor));
    Checa();
    EXPECT_TRUE(resultado);
    EXPECT_EQ(erros, QStringList());
    EXPECT_EQ(avisos, QStringList{u"Responsável pelo pagamento do vale-pedágio é o próprio emitente: pela regra do MOC o "
                                   "CNPJ/CPF dele não vai no XML."_s});
    // Lists of their own start empty here. An unknown code ends the check with this single error,
    // with no further findings about the data that could not be read.
    QStringList e, a;
    EXPECT_FALSE(motor->ValidarMDFeAntesTransmissao(999999, e, a));
    EXPECT_EQ(e, QStringList{u"MDF-e código 999999 não encontrado."_s});
}

// One change per case, one finding at the given position of its list (the issuer-pays warning
// stays); an error case has no other error.
TEST_F(ChecagemMDFe, UmAchadoPorCaso)
{
    // The flag erro says which list must hold the text, and posicao where in that list it stands.
    struct Caso { const char *nome; QString sql; bool erro; QString texto; int posicao = 0; };
    // Keys are read once, before the loop, and built into the SQL and the expected texts. The loop
    // stores a new manifest after each case, so the table works only as long as each SetUp hands
    // out the same keys.
    const int m = k.codmdfe;
    const QString mdfe = u"UPDATE mdfe SET %1 WHERE codmdfe = "_s;
    const QString veic = u"UPDATE veiculomdfe SET %1 WHERE codveiculomdfe = %2"_s;
    // 56 + 6 = 62 characters, two above the limit. The "%2" at its end would be replaced if the
    // SQL were filled one argument at a time, so the case passes name and key in a single call.
    const QString nomeLongo = QString(56, u'J') + u" 100%2"_s;
    // Case 29 expects position 1 because the issuer-pays warning comes before it, whereas the
    // plate warning of case 10 comes ahead of that one, at 0. Case 12 counts "--" as no document
    // at all, and case 25 gives one error although both CNPJ and CPF are wrong. In case 33 the
    // city is moved to RJ, state code 33, while its own code 3550308 begins with 35. Case 35 uses
    // nine digits where eight fit.
    const Caso casos[] = {
        {"1", mdfe.arg(u"tipoemitente = ' '"_s) + QString::number(m), true,
         u"Tipo do emitente não definido (Carga Própria ou Serviço de Transporte)."_s},
        {"3", mdfe.arg(u"uf = ''"_s) + QString::number(m), true, u"UF de origem (carregamento) não definida."_s},
        {"5", mdfe.arg(u"formaemissao = ''"_s) + QString::number(m), true,
         u"Forma de emissão não definida (Normal ou Contingência)."_s},
        {"6", mdfe.arg(u"numerodfe = 0"_s) + QString::number(m), true, u"Número do MDF-e não definido."_s},
        {"10", veic.arg(u"placa = 'AB-12'"_s).arg(k.codveiculo), false,
         u"Placa do veículo de tração \"AB-12\" parece inválida (esperado 7 caracteres alfanuméricos)."_s},
        {"11", veic.arg(u"rntrcveiculo = ' '"_s).arg(k.codveiculo), true,
         u"RNTRC do veículo de tração obrigatório para Prestador de Serviço (cStat 686/687)."_s},
        {"12", veic.arg(u"emitenteproprietario = 'Terceiro', cpfcnpj = '--'"_s).arg(k.codveiculo), true,
         u"Veículo de tração com proprietário terceiro deve ter CNPJ/CPF informado (F103/cStat 718)."_s},
        {"13", u"DELETE FROM condutornomdfe WHERE codmdfe = %1"_s.arg(m), true,
         u"Nenhum condutor cadastrado (rodoviário exige pelo menos 1 condutor)."_s},
        {"14", u"UPDATE condutormdfe SET cpfcondutor = '123' WHERE codcondutor = %1"_s.arg(k.codcondutor), true,
         u"Condutor \"JOSE DA SILVA\": CPF inválido (F100/cStat 645)."_s},
        // The driver register takes 80 characters; before, a longer name went unflagged. The name
        // is shown as typed, "%2" included.
        {"nome do condutor",
         u"UPDATE condutormdfe SET nomecondutor = '%1' WHERE codcondutor = %2"_s.arg(nomeLongo,
                                                                                   QString::number(k.codcondutor)),
         true,
         u"Condutor \"%1\": nome com mais de 60 caracteres, o limite do MDF-e (campo \"Nome Condutor\" do "
         "Cadastro Condutor MDFE)."_s.arg(nomeLongo)},
        {"16", u"DELETE FROM localcarregamento WHERE codmdfe = %1"_s.arg(m), true,
         u"Nenhum local de carregamento informado (aba Rota)."_s},
        {"20", u"UPDATE ctemdfe SET codcidade = NULL WHERE codmdfe = %1"_s.arg(m), true,
         u"CT-e #%1 sem cidade de descarga."_s.arg(k.codcte)},
        {"21", u"UPDATE ctemdfe SET chaveacesso = '123' WHERE codmdfe = %1"_s.arg(m), true,
         u"CT-e #%1 com chave de acesso inválida (esperado 44 dígitos)."_s.arg(k.codcte)},
        {"22", mdfe.arg(u"categcombveic = ''"_s) + QString::number(m), true,
         u"Categoria de combinação veicular obrigatória quando há vale-pedágio (F95/cStat 731)."_s},
        {"23", u"UPDATE pedagio SET cnpjempresafornecedoracnpj = '123' WHERE codmdfe = %1"_s.arg(m), true,
         u"CNPJ do fornecedor do vale-pedágio inválido (F96/cStat 732)."_s},
        {"25",
         u"UPDATE pedagio SET cnpjresponsavelpagamento = '123', cpfresponsavelpagamento = '45' WHERE codmdfe = %1"_s
             .arg(m),
         true, u"CNPJ/CPF do responsável pelo pagamento do vale-pedágio inválido (cStat 734)."_s},
        {"29", u"DELETE FROM mdfecontratante WHERE codmdfe = %1"_s.arg(m), false,
         u"Prestador de Serviço sem contratante cadastrado (aba Contratantes)."_s, 1},
        {"33", u"UPDATE cidade SET uf = 'RJ' WHERE codigomunicipio = 3550308"_s, true,
         u"cStat 226: código do município do emitente (3550308) não pertence à UF do emitente \"RJ\" (cUF 33). "
         "Corrija o cadastro do emitente."_s},
        {"35", mdfe.arg(u"cmdf = 123456789"_s) + QString::number(m), true,
         u"cStat 897: cMDF (123456789) inválido - não cabe em 8 dígitos."_s},
        {"36", mdfe.arg(u"cmdf = 1, numerodfe = 1"_s) + QString::number(m), true,
         u"cStat 897: cMDF não pode ser igual ao número do MDF-e."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(c.sql);
        Checa();
        const QStringList &lista = c.erro ? erros : avisos;
        // A text that is not in the list gives -1, which matches no expected position, so presence
        // and order are checked at once.
        EXPECT_EQ(lista.indexOf(c.texto), c.posicao) << lista.join(u"\n"_s).toStdString();
        // Keeps side effects out: a change meant to give a warning must give no error, and one
        // meant to give an error must not cause a second.
        EXPECT_EQ(erros.size(), c.erro ? 1 : 0) << erros.join(u"\n"_s).toStdString();
        EXPECT_EQ(resultado, erros.isEmpty());
        // Back to the clean manifest for the next case.
        TearDown();
        // SetUp also fills the keys again, so the next Checa looks at the new manifest.
        SetUp();
    }
}

// Findings that stand alone on the clean manifest: the whole error list, so text, list and
// position are all checked.
TEST_F(ChecagemMDFe, AchadosSozinhosNaLista)
{
    const QString m = QString::number(k.codmdfe);
    const QString duplicado = u"Condutor \"%1\" duplicado (F99/cStat 577)."_s;
    // The statements run in the order listed, and erros is the complete list expected from them.
    struct Caso { const char *nome; QStringList sql; QStringList erros; };
    // The order inside a case matters. In case 9 the foreign key has to be dropped first, or the
    // database would refuse a vehicle that does not exist. In case 15 the driver 987001 must be
    // registered before rows can refer to him, and the four new rows follow the stored one to make
    // the sequence the findings depend on.
    const Caso casos[] = {
        {"2: modalidade em branco",
         {u"UPDATE mdfe SET modalidade = '  ' WHERE codmdfe = "_s + m},
         {u"Modalidade não definida (Rodoviário, Aéreo, Aquaviário ou Ferroviário)."_s}},
        // A blank modal is written as road: before, only the blank modal was named, and a
        // manifest without traction vehicle and driver was called blocked by one error.
        {"2, 8 e 13: modalidade em branco sem tração nem condutor",
         {u"UPDATE mdfe SET modalidade = '', codveiculomdfe = NULL WHERE codmdfe = "_s + m,
          u"DELETE FROM condutornomdfe WHERE codmdfe = "_s + m},
         {u"Modalidade não definida (Rodoviário, Aéreo, Aquaviário ou Ferroviário)."_s,
          u"Veículo de tração não definido (campo \"Veículo Tração\" no alto do Cadastro MDFe)."_s,
          u"Nenhum condutor cadastrado (rodoviário exige pelo menos 1 condutor)."_s}},
        {"4: UF de descarregamento em branco",
         {u"UPDATE mdfe SET localdedescarregamento = '' WHERE codmdfe = "_s + m},
         {u"UF de descarregamento não definida."_s}},
        {"7: sem modelo/série",
         {u"UPDATE mdfe SET codmodeloserie = NULL WHERE codmdfe = "_s + m},
         {u"Modelo/Série não definido."_s}},
        // A database that lost the constraint can point at a vehicle that is gone.
        {"9: veículo de tração inexistente",
         {u"ALTER TABLE mdfe DROP CONSTRAINT mdfe_codveiculomdfe_fkey"_s,
          u"UPDATE mdfe SET codveiculomdfe = 987654 WHERE codmdfe = "_s + m},
         {u"Veículo de tração não encontrado no cadastro."_s}},
        // Rows A, B, A, B, A: each row with a later twin is named once, the last two are not.
        {"15: um achado por linha, pela primeira repetição",
         {u"INSERT INTO condutormdfe (codcondutor, nomecondutor, cpfcondutor, tipo_vinculo) VALUES (987001,"
          " 'MARIA SOUZA', '529.982.247-25', 'CLT')"_s,
          u"INSERT INTO condutornomdfe (codmdfe, codcondutor) VALUES (%1, 987001), (%1, %2), (%1, 987001), (%1, %2)"_s
              .arg(m)
              .arg(k.codcondutor)},
         {duplicado.arg(u"JOSE DA SILVA"_s), duplicado.arg(u"MARIA SOUZA"_s), duplicado.arg(u"JOSE DA SILVA"_s)}},
    };
    // None of these changes touches the toll voucher or its payer, so the warnings must stay
    // exactly as on the clean manifest.
    const QStringList avisosBase = {u"Responsável pelo pagamento do vale-pedágio é o próprio emitente: pela regra do "
                                     "MOC o CNPJ/CPF dele não vai no XML."_s};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        for (const QString &sql : c.sql)
            Executa(sql);
        Checa();
        EXPECT_FALSE(resultado);
        EXPECT_EQ(erros, c.erros);
        EXPECT_EQ(avisos, avisosBase);
        // Rows added by one case, such as the repeated drivers, would otherwise show up as
        // findings in the next.
        TearDown();
        SetUp();
    }
}

// A person's manifest goes only on a series whose key carries a CPF (920 to 969), a company's
// never: a series that does not fit the issuer is an error that names the document, the series
// and the range, and the only one.
TEST_F(ChecagemMDFe, SerieDoEmitentePessoaOuEmpresa)
{
    // The marker is filled with the series as stored in the table, so "01" keeps its leading zero
    // in the message.
    const QString cpf = u"O emitente é pessoa física (CPF 529.982.247-25): o MDF-e dele só pode ser emitido nas "
                        "séries de 920 a 969; a série %1 não é uma delas. Cadastre uma série desse intervalo em "
                        "Configurações › Fiscais › Modelo / Série e emita o MDF-e nela (na lista do MDF-e, escolha o "
                        "modelo e a série e use Novo)."_s;
    const QString cnpj = u"O emitente é pessoa jurídica (CNPJ 11.222.333/0001-81): as séries de 920 a 969 são do "
                         "emitente pessoa física, e nelas a chave de acesso leria o CNPJ como um CPF; a série %1 não "
                         "pode ser usada. Emita o MDF-e em outra série (na lista do MDF-e, escolha o modelo e a série "
                         "e use Novo)."_s;
    // An empty erro means that the series fits the issuer and the check passes.
    struct Caso
    {
        const char *documento;
        const char *serie;
        QString erro;
    };
    // Both borders are tried from each side for a person: 919 and 970 are refused, 920 and 969
    // accepted. For a company the rule turns round, so 920 is refused and 01 accepted.
    const Caso casos[] = {
        {"529.982.247-25", "01", cpf.arg(u"01"_s)},
        {"529.982.247-25", "919", cpf.arg(u"919"_s)},
        {"529.982.247-25", "920", {}},
        {"529.982.247-25", "969", {}},
        {"529.982.247-25", "970", cpf.arg(u"970"_s)},
        {"11.222.333/0001-81", "01", {}},
        {"11.222.333/0001-81", "920", cnpj.arg(u"920"_s)},
    };
    // No rebuild is needed between these cases, since each one overwrites both the issuer's
    // document and the series.
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.documento) + " na série " + c.serie);
        // The issuer update has no condition and so changes each row of that table. The first call
        // fills two markers, the second the one that is left.
        Executa(u"UPDATE emitente SET cnpjcpf = '%1'; UPDATE modeloserie SET serie = '%2' WHERE codmodeloserie = %3"_s
                    .arg(QString::fromLatin1(c.documento), QString::fromLatin1(c.serie))
                    .arg(k.codmodeloserie));
        Checa();
        EXPECT_EQ(erros, c.erro.isEmpty() ? QStringList() : QStringList{c.erro});
        EXPECT_EQ(resultado, c.erro.isEmpty());
    }
}

// Sums with a tolerance of 0.02, amounts with a decimal comma whatever the C locale.
TEST_F(ChecagemMDFe, ValoresDoPagamento)
{
    QString texto;
    Executa(u"DELETE FROM mdfe_infpag WHERE codmdfe = %1"_s.arg(k.codmdfe));
    EXPECT_TRUE(motor->ValidarValoresMDFe(k.codmdfe, texto)) << texto.toStdString();   // vouchers, no group
    // With the vouchers gone their total is 0, so the toll comparison stays quiet until a toll
    // component is added further down.
    Executa(u"DELETE FROM pedagio WHERE codmdfe = %1"_s.arg(k.codmdfe));

    const int g = NovoPagamento(u"valortotal, vadiant, indpag"_s, u"100, 0, 'À Vista'"_s);
    // 99.99 + 0.02 = 100.01, which is 0.01 off the contract value of 100 and within the tolerance.
    Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp) VALUES (%1, '02', 99.99), (%1, '03', 0.02)"_s.arg(g));
    EXPECT_TRUE(motor->ValidarValoresMDFe(k.codmdfe, texto)) << texto.toStdString();

    // 99.95 + 0.02 = 99.97 is 0.03 short, just outside the tolerance.
    Executa(u"UPDATE mdfe_comp SET vcomp = 99.95 WHERE codmdfe_infpag = %1 AND tpcomp = '02'"_s.arg(g));
    for (const char *local : {"C", "pt_BR.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(local);
        // The locale belongs to the whole process and changes the decimal sign of the C formatting
        // functions; the message must read "99,97" all the same. A locale that is not installed
        // leaves the previous one in place.
        std::setlocale(LC_ALL, local);
        EXPECT_FALSE(motor->ValidarValoresMDFe(k.codmdfe, texto));
        // An exact comparison in each round also shows that the text is replaced by a call, not
        // added to.
        EXPECT_EQ(texto, u" - Pagamento %1: Soma dos componentes (R$ 99,97) <> Valor do contrato (R$ 100,00)."_s.arg(g));
    }
    // Puts the default back, or later tests in this process would run under the last locale set.
    // The expectations in the loop do not return, so this line is reached even when they fail.
    std::setlocale(LC_ALL, "C");

    // Cash with an advance above the contract: reported, instalments not summed; by instalments
    // the instalments must cover the rest; a toll component without vouchers.
    Executa(u"UPDATE mdfe_comp SET vcomp = 99.98 WHERE codmdfe_infpag = %1 AND tpcomp = '02'"_s.arg(g));
    // The components are back at 99.98 + 0.02 = 100.00, so the advance of 150 is all that is left
    // to report here. The instalment of 7 added next would not fit either, but a cash payment's
    // instalments are not summed.
    Executa(u"UPDATE mdfe_infpag SET vadiant = 150 WHERE codmdfe_infpag = %1"_s.arg(g));
    Executa(u"INSERT INTO mdfe_infprazo (codmdfe_infpag, nparcela, dvenc, vparcela) VALUES (%1, 1, '2024-04-05', 7)"_s
                .arg(g));
    // By instalments 50 - 10 = 40 must be covered, and 39.97 is 0.03 short. The component of 50
    // matches the contract value, but being a toll component it is also compared with the
    // vouchers, whose sum is 0.
    const int h = NovoPagamento(u"valortotal, vadiant, indpag"_s, u"50, 10, 'A Prazo'"_s);
    Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp) VALUES (%1, 'Vale Pedágio', 50)"_s.arg(h));
    Executa(u"INSERT INTO mdfe_infprazo (codmdfe_infpag, nparcela, dvenc, vparcela) VALUES (%1, 1, '2024-04-05', 39.97)"_s
                .arg(h));
    EXPECT_FALSE(motor->ValidarValoresMDFe(k.codmdfe, texto));
    // The lines of the groups come first, in the order the groups were added, and the toll
    // comparison, made once for the manifest, comes last.
    EXPECT_EQ(texto.split(u"\r\n"_s), (QStringList{
        u" - Pagamento %1: Adiantamento (R$ 150,00) > Valor do contrato (R$ 100,00)."_s.arg(g),
        u" - Pagamento %1: Soma das parcelas (R$ 39,97) <> Valor do contrato - Adiantamento (R$ 40,00)."_s.arg(h),
        u" - Vale-Pedagio inconsistente: Componente \"Vale Pedagio\" (R$ 50,00) <> Soma dos pedagios cadastrados "
        "(R$ 0,00). Cadastre um componente do tipo \"Vale Pedagio\" no infPag com o valor total dos pedagios."_s}));

    // The check before transmission carries the same lines as one entry.
    Checa();
    // Only presence is checked, because the same data raises further findings of its own.
    EXPECT_TRUE(erros.contains(u"Valores inconsistentes no infPag:\r\n"_s + texto));
}

// Blank groups are counted once; the others are numbered by their position among all groups.
TEST_F(ChecagemMDFe, GruposDePagamento)
{
    Executa(u"DELETE FROM mdfe_infpag WHERE codmdfe = %1"_s.arg(k.codmdfe));
    NovoPagamento({}, {});
    // A value of 0 with a blank payment form is as blank as a row with no data, so this one and
    // the row before make the 2 in the last message.
    NovoPagamento(u"valortotal, indpag"_s, u"0, ' '"_s);
    // By instalments, with neither component nor instalment, and a bank without a branch: three
    // findings from one group.
    const int g3 = NovoPagamento(u"valortotal, indpag, codbanco"_s, u"10, 'À Prazo', '001'"_s);
    // Naming the payment institution is enough for the bank details, so no message is expected for
    // group 4. Its component of 10 equals the contract value, as in the two groups after it, which
    // keeps the sums out of the findings.
    const int g4 = NovoPagamento(u"valortotal, indpag, cnpjipef, codinstituicaopagamento"_s,
                                 u"10, 'À Vista', '', %1"_s.arg(k.codinstituicao));
    Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp) VALUES (%1, '03', 10)"_s.arg(g4));
    // "12.345" is filled in but has only 5 digits, so it is reported as invalid rather than as
    // absent.
    const int g5 = NovoPagamento(u"valortotal, indpag, cnpjipef"_s, u"10, 'À Vista', '12.345'"_s);
    Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp) VALUES (%1, '03', 10)"_s.arg(g5));
    // A branch without its bank gives two findings: none of the three ways of payment is named,
    // and the bank code is required.
    const int g6 = NovoPagamento(u"valortotal, indpag, codagencia"_s, u"10, 'À Vista', '1234'"_s);
    Executa(u"INSERT INTO mdfe_comp (codmdfe_infpag, tpcomp, vcomp) VALUES (%1, '03', 10)"_s.arg(g6));
    Checa();
    const QStringList esperados = {
        u"Pagamento #3: nenhum componente (Comp) informado. O leiaute exige ao menos 1 componente (Vale-Pedágio, "
        "Impostos, Despesas ou Outros)."_s,
        u"Pagamento #3 (À Prazo): nenhuma parcela cadastrada (infPrazo)."_s,
        u"Pagamento #3: Código da Agência obrigatório quando o Código do Banco está preenchido."_s,
        u"Pagamento #5: CNPJ da Instituição de Pagamento (IPEF) inválido - deve ter 14 dígitos."_s,
        u"Pagamento #6: informe CNPJ IPEF, Código do Banco ou Chave PIX no grupo de informações bancárias."_s,
        u"Pagamento #6: Código do Banco obrigatório quando a Agência está preenchida."_s,
        u"Existem 2 pagamentos cadastrados em branco (sem contratante, valor, forma de pagamento, banco ou "
        "componentes). Remova-os ou preencha-os na aba Valores -> Informações de Pagamento."_s,
    };
    // The first text serves as an anchor: from there on the findings must follow without a gap and
    // in this order, whatever the check reports before or after them.
    const qsizetype inicio = erros.indexOf(esperados.first());
    // Stops the test when the anchor is not found, since the slice below would have no starting
    // point; the full list is printed instead.
    ASSERT_GE(inicio, 0) << erros.join(u"\n"_s).toStdString();
    EXPECT_EQ(erros.mid(inicio, esperados.size()), esperados);
    Q_UNUSED(g3);
}

// Three rows of one driver give two duplicate findings.
TEST_F(ChecagemMDFe, CondutorRepetido)
{
    for (int i = 0; i < 2; ++i)
        Executa(u"INSERT INTO condutornomdfe (codmdfe, codcondutor) VALUES (%1, %2)"_s.arg(k.codmdfe).arg(k.codcondutor));
    Checa();
    // Each row that has a later twin is reported, so n equal rows give n - 1 identical texts, here
    // 3 - 1 = 2.
    EXPECT_EQ(erros.count(u"Condutor \"JOSE DA SILVA\" duplicado (F99/cStat 577)."_s), 2);
}

// Whether a CIOT is required, by the vehicle's owner and the drivers' bonds.
TEST_F(ChecagemMDFe, ExigeCiot)
{
    // The text in veiculo is pasted in as the SET list of the vehicle, and vinculos is the bond
    // stored for the driver.
    struct Caso { const char *nome; QString veiculo, vinculos; bool exige; QString motivo; };
    // The cases run on one manifest without a reset, so a column that a case does not set keeps
    // its earlier value. In the last two the vehicle still has the CPF written by the case
    // "condutor dono", but its owner type is the issuer again, so the reason comes from the
    // driver's bond alone. When the owner's CPF is also the driver's, that reason is given instead
    // of the general one about a third party's CPF.
    const Caso casos[] = {
        {"frota própria CLT", u"emitenteproprietario = 'EMITENTE', cpfcnpj = ''"_s, u"CLT"_s, false,
         u"Dispensa: frota própria (veículo do emitente), 1 condutor(es) CLT"_s},
        {"PJ-PJ", u"emitenteproprietario = 'Terceiro', cpfcnpj = '12.345.678/0001-95'"_s, u"CLT"_s, false,
         u"Dispensa: subcontrato PJ-PJ (veículo de outra PJ), 1 condutor(es) CLT"_s},
        {"veículo de CPF", u"emitenteproprietario = 'Terceiro', cpfcnpj = '987.654.321-00'"_s, u"CLT"_s, true,
         u"Veículo pertence a TAC (CPF de terceiro)"_s},
        {"condutor dono", u"emitenteproprietario = 'Terceiro', cpfcnpj = '123.456.789-09'"_s, u"CLT"_s, true,
         u"Condutor é o próprio proprietário do veículo (TAC)"_s},
        {"equiparado", u"emitenteproprietario = 'Emitente'"_s, u"Equiparado"_s, true,
         u"1 condutor(es) Equiparado dirigindo (Res. ANTT 6.078/2026)"_s},
        {"TAC", u"emitenteproprietario = 'Emitente'"_s, u"TAC"_s, true,
         u"1 condutor(es) TAC dirigindo (Res. ANTT 6.078/2026)"_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(u"UPDATE veiculomdfe SET %1 WHERE codveiculomdfe = %2"_s.arg(c.veiculo).arg(k.codveiculo));
        Executa(u"UPDATE condutormdfe SET tipo_vinculo = '%1' WHERE codcondutor = %2"_s.arg(c.vinculos).arg(k.codcondutor));
        QString motivo;
        // Loaded after the updates, so that the object handed to ExigeCIOT is not older than the
        // rows.
        const auto m = ControllerMdfe::Obter(k.codmdfe);
        EXPECT_EQ(motor->ExigeCIOT(*m, motivo), c.exige);
        EXPECT_EQ(motivo, c.motivo);
    }
    // TAC and equiparado together; a non-road manifest needs none.
    const int outro = Valor(u"INSERT INTO condutormdfe (nomecondutor, cpfcondutor, tipo_vinculo) VALUES ('B', '1', "
                            "'Equiparado') RETURNING codcondutor"_s).toInt();
    // The loop left the first driver with the bond TAC, so this second one makes one of each kind.
    Executa(u"INSERT INTO condutornomdfe (codmdfe, codcondutor) VALUES (%1, %2)"_s.arg(k.codmdfe).arg(outro));
    QString motivo;
    // Loaded again, after the second driver was added to the manifest.
    auto m = ControllerMdfe::Obter(k.codmdfe);
    EXPECT_TRUE(motor->ExigeCIOT(*m, motivo));
    EXPECT_EQ(motivo, u"1 condutor(es) TAC + 1 Equiparado dirigindo (Res. ANTT 6.078/2026)"_s);
    // Changes the object in memory only. The stored manifest remains a road one, which is why the
    // Checa further down still requires a CIOT.
    m->Modalidade = u"Aereo"_s;
    EXPECT_FALSE(motor->ExigeCIOT(*m, motivo));
    // The reason of the call before must be cleared, not left standing, when no CIOT is needed.
    EXPECT_EQ(motivo, QString());

    // Required and not ready: the finding names both.
    Executa(u"UPDATE ciot SET status = 'Cancelado' WHERE cod_documento = %1"_s.arg(k.codmdfe));
    Checa();
    EXPECT_TRUE(erros.contains(u"CIOT obrigatório (1 condutor(es) TAC + 1 Equiparado dirigindo (Res. ANTT 6.078/2026)). "
                               "Pendência: CIOT em status \"Cancelado\" (esperado \"Gerado\").. Multa de R$ 10.500,00 "
                               "por descumprimento da Resolução ANTT 6.078/2026."_s))
        << erros.join(u"\n"_s).toStdString();
}

// The CIOT rows that reach the document decide; without one, the current row is named.
TEST_F(ChecagemMDFe, CiotPronto)
{
    QString motivo;
    // The manifest as stored by the fixture already has a CIOT that is ready, and then the reason
    // stays empty.
    EXPECT_TRUE(motor->CiotPronto(k.codmdfe, motivo));
    EXPECT_EQ(motivo, QString());

    // Filled in two steps: the manifest's code first, then number, responsible party and status in
    // one call.
    const QString insere = u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, numero_ciot, "
                           "cnpjcpf_responsavel, status) VALUES ('MDFe', %1, 'ANTT', '%2', '%3', '%4')"_s;
    struct Caso { const char *nome; QString sql; bool pronto; QString motivo; };
    // The first case keeps the stored row and closes it, to show that an ended CIOT does not stand
    // in the way of a new one. The others delete the manifest's rows before adding their own, so
    // no rebuild is needed between cases. The number must have 12 digits, so "1234" is refused,
    // and a responsible party of "-" counts as empty.
    const Caso casos[] = {
        {"antigo encerrado + novo gerado", u"UPDATE ciot SET status = 'Encerrado' WHERE cod_documento = %1; "_s
             .arg(k.codmdfe) + insere.arg(k.codmdfe).arg(u"999988887777"_s, u"11222333000181"_s, u"Gerado"_s), true, {}},
        // A retified CIOT is still in force.
        {"retificado", u"DELETE FROM ciot WHERE cod_documento = %1; "_s.arg(k.codmdfe)
             + insere.arg(k.codmdfe).arg(u"999988887777"_s, u"11222333000181"_s, u"Retificado"_s), true, {}},
        {"cancelado", u"DELETE FROM ciot WHERE cod_documento = %1; "_s.arg(k.codmdfe)
             + insere.arg(k.codmdfe).arg(u"999988887777"_s, u"11222333000181"_s, u"Cancelado"_s), false,
         u"CIOT em status \"Cancelado\" (esperado \"Gerado\")."_s},
        {"número curto", u"DELETE FROM ciot WHERE cod_documento = %1; "_s.arg(k.codmdfe)
             + insere.arg(k.codmdfe).arg(u"1234"_s, u"11222333000181"_s, u"Gerado"_s), false,
         u"Número CIOT inválido (deve ter 12 dígitos)."_s},
        {"sem responsável", u"DELETE FROM ciot WHERE cod_documento = %1; "_s.arg(k.codmdfe)
             + insere.arg(k.codmdfe).arg(u"999988887777"_s, u"-"_s, u"Gerado"_s), false,
         u"CNPJ/CPF do responsável pela geração do CIOT está vazio."_s},
        {"nenhum", u"DELETE FROM ciot WHERE cod_documento = %1"_s.arg(k.codmdfe), false,
         u"Nenhum CIOT gerado para este MDF-e."_s},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each statement is run by itself. The text is split at a semicolon followed by a blank,
        // so that pair must not appear inside a value.
        for (const QString &sql : c.sql.split(u"; "_s))
            Executa(sql);
        EXPECT_EQ(motor->CiotPronto(k.codmdfe, motivo), c.pronto);
        EXPECT_EQ(motivo, c.motivo);
    }
}

// Findings that depend on the issuer type, the modal and the voucher's payer: present and absent.
TEST_F(ChecagemMDFe, AchadosPorTipoDeEmitente)
{
    // The texts in ausentes must be in neither list; erros and avisos name only what must be
    // present, not the complete lists.
    struct Caso { const char *nome; QStringList sql; QStringList erros, avisos, ausentes; };
    const QString m = QString::number(k.codmdfe);
    const QString propria = u"UPDATE mdfe SET tipoemitente = 'Transportador de Carga Própria' WHERE codmdfe = "_s + m;
    // One NF-e row without an unloading city. The fixture removes the stored NF-e rows, so this is
    // the only one.
    const QString nfe = u"INSERT INTO nfemdfe (codmdfe, chaveacesso, valormercadoria, pesobruto, codcidade) VALUES (%1, '1', 1, 1, NULL)"_s
                            .arg(m);
    // The marker takes the carrier type as stored. The case with a blank type fills it with that
    // blank, to get the very text that must not appear.
    const QString t458 = u"cStat 458: Tipo de transportador (tpTransp = \"%1\") não deve ser preenchido em Carga Própria "
                         "com veículo do próprio emitente. Deixe em branco/Nenhum."_s;
    // Switching the clean manifest to own cargo gives two errors at once, because it has CT-e rows
    // and no NF-e. In the air case the drivers are deleted as well: the error about drivers would
    // appear on a road manifest, so its absence shows that the road checks are skipped.
    const Caso casos[] = {
        {"carga própria sem NF-e, com CT-e", {propria}, {
             u"Carga Própria: ao menos uma NF-e deve estar vinculada (aba Documentos > NF-e)."_s,
             u"cStat 639: Carga Própria NÃO pode ter CT-e vinculado. Remova os CT-e ou troque o tipo de emitente."_s}, {}, {}},
        {"prestador com NF-e", {nfe}, {
             u"cStat 638: Prestador de Serviço de Transporte NÃO pode ter NF-e vinculada. Remova as NF-e ou troque o "
             "tipo de emitente."_s}, {}, {}},
        {"globalizado interestadual", {u"UPDATE mdfe SET tipoemitente = 'CT-e Globalizado' WHERE codmdfe = "_s + m}, {
             u"cStat 541: Tipo de emitente CT-e Globalizado - inválido para operações interestaduais ou com exterior."_s},
         {}, {}},
        {"tipo de transportador em frota própria",
         {propria, u"UPDATE veiculomdfe SET tipotransportador = '1' WHERE codveiculomdfe = %1"_s.arg(k.codveiculo)},
         {}, {t458.arg(u"1"_s)}, {}},
        {"em branco não avisa",
         {propria, u"UPDATE veiculomdfe SET tipotransportador = ' ' WHERE codveiculomdfe = %1"_s.arg(k.codveiculo)},
         {}, {}, {t458.arg(u" "_s)}},
        {"vale sem pagador exclui 25 e 26",
         {u"UPDATE pedagio SET cnpjresponsavelpagamento = '00000000000000', cpfresponsavelpagamento = '' WHERE codmdfe = "_s + m},
         {}, {u"Vale-pedágio sem responsável pelo pagamento - assume-se emitente."_s},
         {u"CNPJ/CPF do responsável pelo pagamento do vale-pedágio inválido (cStat 734)."_s,
          u"Responsável pelo pagamento do vale-pedágio é o próprio emitente: pela regra do MOC o CNPJ/CPF dele não vai "
          "no XML."_s}},
        {"sem vale, rodoviário", {u"DELETE FROM pedagio WHERE codmdfe = "_s + m}, {},
         {u"Nenhum vale-pedágio cadastrado. Verifique se a operação exige vale-pedágio (Lei 10.209/2001)."_s}, {}},
        {"sem vale, aéreo: sem aviso de pedágio nem checagens rodoviárias",
         {u"DELETE FROM pedagio WHERE codmdfe = "_s + m, u"UPDATE mdfe SET modalidade = 'Aereo' WHERE codmdfe = "_s + m,
          u"DELETE FROM condutornomdfe WHERE codmdfe = "_s + m},
         {}, {},
         {u"Nenhum vale-pedágio cadastrado. Verifique se a operação exige vale-pedágio (Lei 10.209/2001)."_s,
          u"Nenhum condutor cadastrado (rodoviário exige pelo menos 1 condutor)."_s}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        for (const QString &sql : c.sql)
            Executa(sql);
        Checa();
        // The list is searched rather than compared, since a change of issuer type brings other
        // findings with it; a failure prints the whole list.
        for (const QString &e : c.erros)
            EXPECT_TRUE(erros.contains(e)) << e.toStdString() << "\n in \n" << erros.join(u"\n"_s).toStdString();
        for (const QString &a : c.avisos)
            EXPECT_TRUE(avisos.contains(a)) << a.toStdString() << "\n in \n" << avisos.join(u"\n"_s).toStdString();
        for (const QString &x : c.ausentes)
            EXPECT_FALSE(erros.contains(x) || avisos.contains(x)) << x.toStdString();
        TearDown();
        // The cases change issuer type, modal and vouchers in turn, so each needs the clean
        // manifest again.
        SetUp();
    }
}

// An own-cargo NF-e row without an unloading city is named by its key.
TEST_F(ChecagemMDFe, NfeSemCidade)
{
    Executa(u"UPDATE mdfe SET tipoemitente = 'Transportador de Carga Própria' WHERE codmdfe = %1"_s.arg(k.codmdfe));
    // Own cargo may not carry CT-e rows, and leaving them would add the error cStat 639 to the
    // list compared below.
    Executa(u"DELETE FROM ctemdfe WHERE codmdfe = %1"_s.arg(k.codmdfe));
    // This row also meets the demand for at least one NF-e, so only its city is left to report.
    // The key is returned by the insert because the message names the row by it.
    const int chave = Valor(u"INSERT INTO nfemdfe (codmdfe, chaveacesso, valormercadoria, pesobruto, codcidade) VALUES"
                            " (%1, '1', 1, 1, NULL) RETURNING codnfemdfe"_s.arg(k.codmdfe)).toInt();
    Checa();
    // The whole list is compared: the access key "1" must add no error for an NF-e, unlike the
    // short key of a CT-e in case 21.
    EXPECT_EQ(erros, QStringList{u"NF-e #%1 sem cidade de descarga."_s.arg(chave)});
}
