#include "BancoCiot.h"

#include "ManifestoRodoviarioBanco.h"
#include "service/cFuncoesModuloCIOT.h"

using namespace Qt::StringLiterals;

namespace {

// The road manifest of the test support without its contractors and CIOT rows; each test adds
// what its case needs.
class ValidarGeracaoCiotTeste : public BancoCiot
{
protected:
    void SetUp() override
    {
        BancoCiot::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_k = GravaManifestoRodoviario(Db());
        Executa(u"DELETE FROM ciot"_s);
        Executa(u"DELETE FROM mdfecontratante"_s);
    }
    int Contratante(const QString &nome, const QString &cnpj)
    {
        const int cod = Valor(u"INSERT INTO contratante (razaosocialnome, cnpjcpf) VALUES ('%1', '%2') RETURNING "
                              u"codcontratante"_s.arg(nome, cnpj))
                            .toInt();
        Executa(u"INSERT INTO mdfecontratante (codmdfe, codcontratante) VALUES (%1, %2)"_s.arg(m_k.codmdfe).arg(cod));
        return cod;
    }
    void Ciot(const QString &status, const QString &numero, const QString &responsavel, const QString &rota = u"ANTT"_s,
              const QString &contratante = {})
    {
        Executa(u"INSERT INTO ciot (tipo_documento, cod_documento, rota_usada, status, numero_ciot, "
                u"cnpjcpf_responsavel, cnpjcpf_contratante) VALUES ('MDFe', %1, '%2', '%3', '%4', '%5', '%6')"_s
                    .arg(m_k.codmdfe)
                    .arg(rota, status, numero, responsavel, contratante));
    }

    TManifestoGravado m_k;
};

TEST_F(ValidarGeracaoCiotTeste, BloqueiosDoManifesto)
{
    TCiotValidacaoGeracao r = ValidarGeracaoCiot(987654);
    EXPECT_FALSE(r.PodeGerar);
    EXPECT_EQ(r.MotivoBloqueio, u"MDF-e código 987654 não encontrado."_s);

    Executa(u"UPDATE xmlmdfe SET status = ' cancelado ' WHERE codmdfe = %1"_s.arg(m_k.codmdfe));
    Contratante(u"A"_s, u"11111111000111"_s);
    r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_FALSE(r.PodeGerar);
    EXPECT_EQ(r.MotivoBloqueio, u"MDF-e está CANCELADO - não se pode gerar CIOT."_s);
    EXPECT_TRUE(r.Contratantes.isEmpty());

    // Without contractor rows, an issuing company without CNPJ cannot contract itself.
    Executa(u"UPDATE xmlmdfe SET status = 'Autorizado'"_s);
    Executa(u"DELETE FROM mdfecontratante"_s);
    Executa(u"UPDATE emitente SET cnpjcpf = '  '"_s);
    r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_FALSE(r.PodeGerar);
    EXPECT_EQ(r.MotivoBloqueio, u"Não foi possível identificar o emitente para auto-contratação. Verifique o cadastro "
                                u"do emitente antes de gerar CIOT."_s);
}

TEST_F(ValidarGeracaoCiotTeste, SemLinhaDeStatusNaoEstaCancelado)
{
    Executa(u"DELETE FROM xmlmdfe"_s);
    const TCiotValidacaoGeracao r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_TRUE(r.PodeGerar);
    ASSERT_EQ(r.Contratantes.size(), 1);
    EXPECT_EQ(r.Contratantes[0].CodContratante, 0);
    EXPECT_EQ(r.Contratantes[0].Nome, Valor(u"SELECT razaosocial FROM emitente"_s).trimmed()
                                          + u" (auto-contratação do emitente)"_s);
    EXPECT_EQ(r.Contratantes[0].CnpjCpf, u"11222333000181"_s);
    EXPECT_EQ(r.CodPrimeiroContratantePendente, 0);
    EXPECT_TRUE(r.Aviso.isEmpty());
}

TEST_F(ValidarGeracaoCiotTeste, DoisContratantesSemCiot)
{
    const int a = Contratante(u" Alfa Ltda "_s, u"11.111.111/0001-11"_s);
    Contratante(u"Beta SA"_s, u"22222222000122"_s);
    const TCiotValidacaoGeracao r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_TRUE(r.PodeGerar);
    EXPECT_EQ(r.CodPrimeiroContratantePendente, a);
    ASSERT_EQ(r.Contratantes.size(), 2);
    EXPECT_EQ(r.Contratantes[0].Nome, u"Alfa Ltda"_s);
    EXPECT_EQ(r.Contratantes[0].CnpjCpf, u"11111111000111"_s);
    EXPECT_EQ(r.Aviso, u"Este MDF-e tem 2 contratante(s):\r\nAguardando CIOT (2):\r\n   - Alfa Ltda\r\n   - Beta "
                       u"SA\r\n\r\n\r\nSerá gerado agora 1 CIOT. Para os 1 restantes, repita o processo após esta "
                       u"geração."_s);
}

TEST_F(ValidarGeracaoCiotTeste, HistoricoDeFalhasPropriasNaoAvisa)
{
    Contratante(u"Alfa"_s, u"11111111000111"_s);
    Ciot(u"Erro"_s, {}, {});
    TCiotValidacaoGeracao r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_TRUE(r.PodeGerar);
    EXPECT_EQ(r.TotalCiotsHistorico, 1);
    EXPECT_EQ(r.TotalCiotsAtivos, 0);
    EXPECT_TRUE(r.Aviso.isEmpty());

    // The same failure recorded as external warns, with the history line.
    Executa(u"UPDATE ciot SET rota_usada = 'Externo'"_s);
    r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_TRUE(r.PodeGerar);
    EXPECT_EQ(r.Aviso, u"Este MDF-e tem 1 contratante(s):\r\nAguardando CIOT (1):\r\n   - Alfa\r\n\r\n\r\nHistórico: 1 "
                       u"CIOT(s) anteriores cancelados/encerrados/com erro."_s);

    // A "Retificado" row is in force as a generated one: its contractor has its CIOT.
    Executa(u"UPDATE ciot SET rota_usada = 'ANTT', status = 'Retificado', numero_ciot = '77',"
            u" cnpjcpf_responsavel = '11111111000111'"_s);
    r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_FALSE(r.PodeGerar);
    EXPECT_TRUE(r.Contratantes[0].TemCiotAtivo);
    EXPECT_EQ(r.Contratantes[0].NumeroCiotAtivo, u"77"_s);
    EXPECT_EQ(r.TotalCiotsAtivos, 1);
    EXPECT_EQ(r.TotalCiotsHistorico, 0);
}

TEST_F(ValidarGeracaoCiotTeste, CiotsGeradosVaoUmPorContratante)
{
    // Punctuation on either side: the column holds a punctuated CPF.
    const int a = Contratante(u"Alfa"_s, u"12345678909"_s);
    const int b = Contratante(u"Alfa Filial"_s, u"123.456.789-09"_s);
    const int c = Contratante(u"Gama"_s, u"33333333000133"_s);
    // Rows as the older code left them, several in force for one manifest without a contractor:
    // the database of today would refuse them.
    Executa(u"ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva"_s);
    Ciot(u"Gerado"_s, u" 111 "_s, u"123.456.789-09"_s);
    Ciot(u"Gerado"_s, u"222"_s, u"12345678909"_s);
    Ciot(u"Gerado"_s, u"333"_s, u"12345678909"_s); // no free contractor left for it
    Ciot(u"Gerado"_s, u"444"_s, u""_s);               // the first contractor's, the one declared for
    // One operation per contractor document: the document's latest row in force is its CIOT.
    TCiotValidacaoGeracao r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_TRUE(r.PodeGerar);
    EXPECT_EQ(r.TotalCiotsAtivos, 4);
    EXPECT_EQ(r.CodPrimeiroContratantePendente, c);
    ASSERT_EQ(r.Contratantes.size(), 3);
    EXPECT_EQ(r.Contratantes[0].CodContratante, a);
    EXPECT_EQ(r.Contratantes[0].NumeroCiotAtivo, u"444"_s);
    EXPECT_EQ(r.Contratantes[1].CodContratante, b);
    EXPECT_EQ(r.Contratantes[1].NumeroCiotAtivo, u"444"_s);
    EXPECT_FALSE(r.Contratantes[2].TemCiotAtivo);
    EXPECT_EQ(r.Aviso, u"Este MDF-e tem 3 contratante(s):\r\nJá com CIOT ativo (2):\r\n   - Alfa (CIOT 444)\r\n   - Alfa "
                       u"Filial (CIOT 444)\r\n\r\nAguardando CIOT (1):\r\n   - Gama\r\n\r\n"_s);

    Ciot(u"Gerado"_s, u"555"_s, u"33333333000133"_s);
    r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_FALSE(r.PodeGerar);
    EXPECT_EQ(r.CodPrimeiroContratantePendente, 0);
    EXPECT_EQ(r.MotivoBloqueio,
              u"Todos os 3 contratante(s) deste MDF-e já possuem CIOT ativo:\r\n   - Alfa (CIOT 444)\r\n   - Alfa "
              u"Filial (CIOT 444)\r\n   - Gama (CIOT 555)\r\n\r\n\r\nPara gerar um novo CIOT, cancele ou encerre um dos "
              u"existentes."_s);
}

// The carrier is responsible for a CIOT it generated for a third-party contractor: the row
// belongs to the contractor named in cnpjcpf_contratante.
TEST_F(ValidarGeracaoCiotTeste, ContratanteTerceiroBloqueadoPeloSeuCiot)
{
    Contratante(u"Terceiro"_s, u"44444444000144"_s);
    Ciot(u"Gerado"_s, u"900"_s, u"11222333000181"_s, u"ANTT"_s, u"44444444000144"_s);
    const TCiotValidacaoGeracao r = ValidarGeracaoCiot(m_k.codmdfe);
    EXPECT_FALSE(r.PodeGerar);
    EXPECT_TRUE(r.MotivoBloqueio.startsWith(u"Todos os 1 contratante(s) deste MDF-e já possuem CIOT ativo:\r\n   - "
                                            u"Terceiro (CIOT 900)\r\n"_s));
}

// The manifest is cancelled after the pre-check read it and before it read the contractors'
// rows: the pre-check refuses, with or without a contractor document to look the rows up by.
TEST_F(ValidarGeracaoCiotTeste, CanceladoEntreAsLeituras)
{
    const struct
    {
        const char *nome;
        QString documento;
    } casos[] = {{"contratante_com_documento", u"11111111000111"_s}, {"contratante_sem_documento", u""_s}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(u"UPDATE xmlmdfe SET status = 'Autorizado'"_s);
        Executa(u"DELETE FROM mdfecontratante"_s);
        Contratante(u"Alfa"_s, c.documento);
        ASSERT_TRUE(ValidarGeracaoCiot(m_k.codmdfe).PodeGerar);
        DefineEntreLeiturasValidacaoCiot(
            [&] { Executa(u"UPDATE xmlmdfe SET status = 'Cancelado' WHERE codmdfe = %1"_s.arg(m_k.codmdfe)); });
        const TCiotValidacaoGeracao r = ValidarGeracaoCiot(m_k.codmdfe);
        DefineEntreLeiturasValidacaoCiot({});
        EXPECT_FALSE(r.PodeGerar);
        EXPECT_EQ(r.MotivoBloqueio, u"MDF-e está CANCELADO - não se pode gerar CIOT."_s);
        EXPECT_TRUE(r.Contratantes.isEmpty());
    }
}

TEST(SomenteDigitosCiot, SoOsAlgarismos)
{
    EXPECT_EQ(SomenteDigitosCiot(u"11.222.333/0001-81"_s), u"11222333000181"_s);
    EXPECT_EQ(SomenteDigitosCiot(u"١٢ ab ²"_s), QString());
}
} // namespace
