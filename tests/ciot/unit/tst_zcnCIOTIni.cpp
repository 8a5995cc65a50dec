/*
 * Checks the INI form of a TCIOT request in both directions: TCIOTIniWriter turns the model into
 * text, and TCIOTIniReader fills a model from text or from a named file. Integradora->Operacao
 * decides which sections are written, so Preencher fills the requests once and the tests switch
 * the operation before each write. The round trip writes, reads into an empty model and writes
 * again, then compares the two texts. The remaining tests fix exact value forms, tolerant reading,
 * the end of numbered lists and the error messages.
 */
#include "component/zcnCIOT.h"
#include "component/zcnCIOTIni.h"

#include "TestSupport.h"

#include <QLocale>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {
QString Escrever(TCIOT &c)
{
    // The operation must be set in c.Integradora before this call, as the writer takes it from
    // there.
    return TCIOTIniWriter(&c).GravarIni();
}

void Ler(TCIOT &c, const QString &texto)
{
    // texto may be INI content or a file path; LerIni tells them apart, and Falhas uses both.
    TCIOTIniReader(&c).LerIni(texto);
}

void Pessoa(TPessoa &p, const QString &marca)
{
    p.NomeOuRazaoSocial = u"Nome "_s + marca;
    // The last character of marca closes the number, giving "1122233300018D" for "D", so people
    // swapped between sections produce different text.
    p.CpfOuCnpj = u"1122233300018"_s + marca.right(1);
    p.Endereco->Rua = u"Rua "_s + marca;
    p.Endereco->CEP = u"01001000"_s;
    p.Endereco->CodigoMunicipio = 3550308;
    p.EMail = marca + u"@x.com"_s;
    p.Telefones->Fax->Numero = 55;
    p.ResponsavelPeloPagamento = true;
    p.RNTRC = u"12345"_s;
}

void Viagem(TViagemCollectionItem &v, int k, int notas)
{
    // k keeps trips apart and must stay small: it names the document, scales the distance and
    // starts the note numbers, so trip 1 with two notes gets notes 11 and 12.
    v.DocumentoViagem = u"DOC%1"_s.arg(k);
    v.CodigoMunicipioOrigem = 4106902;
    v.CepDestino = u"80000-000"_s;
    v.DistanciaPercorrida = 100 * k;
    v.LatitudeOrigem = -25.4284;
    v.Valores->TotalOperacao = 1234.5;
    // The line break would split an INI entry in two, and the literal \x41 looks like an escape.
    // Both have to survive writing and reading.
    v.Valores->JustificativaOutrosDebitos = u"linha 1\r\nlinha 2 C:\\x41"_s;
    v.TipoPagamento = eFRETE;
    v.InformacoesBancarias->TipoConta = tcContaPoupanca;
    for (int j = 1; j <= notas; ++j) {
        TNotaFiscalCollectionItem &n = v.NotasFiscais->New();
        n.Numero = QString::number(k * 10 + j);
        // j is also the day of March, so notas can't go above 31.
        n.Data = TDateTime::Encode(2024, 3, j);
        n.ValorTotal = 0.1 + j;
        n.UnidadeDeMedidaDaMercadoria = umKg;
        n.DiferencaDeFrete->MargemPerda->Tipo = tpValorAbsoluto;
        n.DiferencaDeFrete->MargemPerda->Valor = 2.25;
        n.QuantidadeDaMercadoriaNoDesembarque = 7.5;
    }
}

void Pagamento(TPagamentoCollectionItem &p, int k)
{
    p.IdPagamentoCliente = u"PG%1"_s.arg(k);
    // k is the day of April here and the instalment number below, so it has to lie between 1 and
    // 30.
    p.DataDeLiberacao = TDateTime::Encode(2024, 4, k);
    p.Valor = 99.99;
    p.TipoPagamento = DepositoAgendado;
    p.Categoria = tcpQuitacao;
    p.NumeroParcela = k;
    p.ValorChavePix = u"chave"_s;
}

void Veiculo(TVeiculoCollectionItem &v, int k)
{
    // SetPlaca drops the hyphen, so k = 1 is stored as "ABC1D21". A single-digit k keeps the plate
    // at seven characters.
    v.SetPlaca(u"ABC-1D2%1"_s.arg(k));
    v.RNTRC = u"000012345"_s;
    v.NumeroEixos = k + 1;
}

// Every request object the INI carries, with values other than the defaults.
void Preencher(TCIOT &c)
{
    c.Integradora->Usuario = u"joao"_s;
    c.Integradora->Senha = u"s3nh@"_s;
    c.Integradora->Integrador = u"HASH"_s;
    c.Integradora->Token = u"tok"_s;
    c.GravarProprietario->CNPJ = u"11222333000181"_s;
    c.GravarProprietario->TipoPessoa = tpJuridica;
    c.GravarProprietario->Telefones->Celular->DDD = 41;
    c.GravarVeiculo->Placa = u"ABC1D23"_s;
    c.GravarVeiculo->TipoRodado = TpTipoRodado::trCavalo;
    c.GravarVeiculo->TipoCarroceria = TpTipoCarroceria::tcSider;
    c.GravarVeiculo->CapacidadeM3 = 80;
    c.GravarMotorista->CPF = u"12345678909"_s;
    // A leap day: it exists in 1980 but not in most years, so a wrongly rebuilt year is likely to
    // show.
    c.GravarMotorista->DataNascimento = TDateTime::Encode(1980, 2, 29);
    c.GravarMotorista->Endereco->Complemento = u"fundos"_s;
    c.GravarMotorista->Telefones->Fixo->Numero = 33334444;

    TAdicionarOperacao &a = *c.AdicionarOperacao;
    a.TipoViagem = Fracionado;
    a.TipoPagamento = Parceiro;
    a.BloquearNaoEquiparado = true;
    a.MatrizCNPJ = u"11222333000181"_s;
    a.IdOperacaoCliente = u"OP-1"_s;
    a.DataInicioViagem = TDateTime::Encode(2024, 3, 5);
    a.PesoCarga = 1500.75;
    a.TipoEmbalagem = teCaixa;
    a.EntregaDocumentacao = edCliente;
    a.CodigoTipoCarga = tpGranelPressurizada;
    a.RetornoVazio = true;
    a.ValorFrete = 2500;
    a.DataDeclaracao = TDateTime::Encode(2024, 3, 4);
    a.JustificativaContingencia = u"sem rede"_s;
    // The first trip has two notes and the second none, so notes attached to the wrong trip change
    // the counts checked after reading.
    Viagem(a.Viagens->New(), 1, 2);
    Viagem(a.Viagens->New(), 2, 0);
    a.Impostos->INSS = 12.34;
    // The semicolon, equals sign and brackets are INI syntax, but inside a value they must come
    // back as plain text.
    a.Impostos->DescricaoOutrosImpostos = u"ISS ;= [x]"_s;
    Pagamento(a.Pagamentos->New(), 1);
    a.Contratado->CpfOuCnpj = u"12345678909"_s;
    a.Contratado->RNTRC = u"777"_s;
    a.Motorista->CNH = u"CNH1"_s;
    a.Motorista->Celular->DDD = 41;
    Pessoa(*a.Destinatario, u"D"_s);
    Pessoa(*a.Contratante, u"C"_s);
    Pessoa(*a.Subcontratante, u"S"_s);
    Pessoa(*a.Consignatario, u"G"_s);
    Pessoa(*a.TomadorServico, u"T"_s);
    Pessoa(*a.Remetente, u"R"_s);
    Pessoa(*a.ProprietarioCarga, u"P"_s);
    Veiculo(a.Veiculos->New(), 1);
    a.ContratantesCargaFracionada->New().CpfOuCnpj = u"98765432000198"_s;
    a.ObservacoesAoTransportador->New().Mensagem = u"Olá, motorista"_s;
    a.ObservacoesAoCredenciado->New().Mensagem = u"Crédito"_s;

    c.AdicionarViagem->CodigoIdentificacaoOperacao = u"CIOT-1"_s;
    c.AdicionarViagem->NaoAdicionarParcialmente = true;
    Viagem(c.AdicionarViagem->Viagens->New(), 3, 1);
    Pagamento(c.AdicionarViagem->Pagamentos->New(), 2);
    c.AdicionarPagamento->CodigoIdentificacaoOperacao = u"CIOT-2"_s;
    Pagamento(c.AdicionarPagamento->Pagamentos->New(), 3);
    c.ObterCodigoOperacaoTransporte->IdOperacaoCliente = u"OP-9"_s;
    c.ObterCodigoOperacaoTransporte->AnoDeclaracao = 2024;
    c.ObterOperacaoTransportePDF->DocumentoViagem = u"DV"_s;
    TRetificarOperacao &r = *c.RetificarOperacao;
    r.CodigoIdentificacaoOperacao = u"CIOT-3"_s;
    r.DataFimViagem = TDateTime::Encode(2024, 12, 31);
    r.ValorSaques = 10.5;
    r.CodigoTipoCarga = tpNeogranel;
    r.CepOrigem = u"80000000"_s;
    Veiculo(r.Veiculos->New(), 1);
    Veiculo(r.Veiculos->New(), 2);
    c.CancelarOperacao->Motivo = u"Desistência"_s;
    c.CancelarPagamento->IdPagamentoCliente = u"PG1"_s;
    c.EncerrarOperacao->PesoCarga = 0.001;
    c.EncerrarOperacao->QuantidadeSaques = 2;
    Viagem(c.EncerrarOperacao->Viagens->New(), 4, 1);
    Pagamento(c.EncerrarOperacao->Pagamentos->New(), 4);
    c.EncerrarOperacao->Impostos->IRRF = 1.5;
    c.AlterarDataLiberacaoPagamento->DataDeLiberacao = TDateTime::Encode(2025, 1, 31);
    c.RegistrarQuantidadeDaMercadoriaNoDesembarque->CodigoIdentificacaoOperacao = u"CIOT-4"_s;
    c.RegistrarQuantidadeDaMercadoriaNoDesembarque->NotasFiscais->New().Numero = u"N1"_s;
    c.RegistrarPagamentoQuitacao->TokenCompra = u"TC"_s;
    c.RegistrarPagamentoQuitacao->NotasFiscais->New().Numero = u"N2"_s;
    c.ConsultarTransportador->CpfCnpjTransportador = u"11222333000181"_s;
    Veiculo(c.ConsultarTransportador->Placas->New(), 1);
}

// Runs the check under the C locale and under pt_BR.UTF-8 (process and Qt default).
template<typename F>
void EmCadaLocale(F verificar)
{
    // Holds the Qt default in force at entry, which is put back after the loop so later tests
    // don't inherit pt_BR.
    const QLocale antes;
    for (const char *nome : {"C", "pt_BR.UTF-8"}) {
        // Where the system lacks pt_BR.UTF-8, setlocale changes nothing, and that pass differs
        // only through Qt's default locale.
        std::setlocale(LC_ALL, nome);
        // Cuts the name at the dot, so "pt_BR.UTF-8" becomes "pt_BR", the form QLocale takes; "C"
        // has no dot and passes unchanged.
        QLocale::setDefault(QLocale(QString::fromLatin1(nome).section(u'.', 0, 0)));
        verificar(nome);
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(antes);
}
} // namespace

TEST(TCIOTIni, ConsultarTipoCargaSoTemInfCIOT)
{
    TCIOT c;
    c.Integradora->Operacao = opConsultarTipoCarga;
    // The operation is written as its number, and this one adds no section after [infCIOT]. Even
    // the last line ends in CRLF.
    EXPECT_EQ(Escrever(c), u"[infCIOT]\r\nOperacao=14\r\n"_s);
}

TEST(TCIOTIni, AdicionarComDuasViagensTextoDeOuro)
{
    TCIOT c;
    Preencher(c);
    c.Integradora->Operacao = opAdicionar;
    const QString texto = Escrever(c);
    // The comparison is exact, so a change to key order, value format or the data in Preencher has
    // to be matched in adicionar.ini.
    EXPECT_EQ(texto, QString::fromUtf8(LeArquivo(PastaTestes() + u"/ciot/unit/dados/adicionar.ini"_s)));
}

TEST(TCIOTIni, IdaEVoltaPorOperacao)
{
    // opIncluirRota can't join this list, because both reading and writing it throw, as Falhas
    // shows.
    const TpOperacao operacoes[] = {opLogin,
                                    opLogout,
                                    opGravarProprietario,
                                    opGravarVeiculo,
                                    opGravarMotorista,
                                    opAdicionar,
                                    opAdicionarViagem,
                                    opAdicionarPagamento,
                                    opObterCodigoIOT,
                                    opObterPdf,
                                    opRetificar,
                                    opCancelar,
                                    opCancelarPagamento,
                                    opEncerrar,
                                    opConsultarTipoCarga,
                                    opAlterarDataLiberacaoPagamento,
                                    opRegistrarQtdeMercadoriaDesembarque,
                                    opRegistrarPagamentoQuitacao,
                                    opConsultarFrota,
                                    opConsultarSituacaoTransportador,
                                    opConsultarExcecao,
                                    opConsultarCIOTGerado};
    TCIOT origem;
    Preencher(origem);
    EmCadaLocale([&](const char *locale) {
        for (TpOperacao op : operacoes) {
            origem.Integradora->Operacao = op;
            const QString texto = Escrever(origem);
            // A new model for each operation, so values left by the previous one can't hide a key
            // that the reader skips.
            TCIOT lido;
            Ler(lido, texto);
            EXPECT_EQ(lido.Integradora->Operacao, op);
            // Comparing texts exposes a key that is written but not read back, as long as its
            // value in Preencher differs from the default.
            EXPECT_EQ(Escrever(lido), texto) << locale << " " << TpOperacaoToStr(op).toStdString();
        }
    });
    // Spot checks of what came back.
    origem.Integradora->Operacao = opAdicionar;
    // The text comparison can't notice a field that the writer leaves out, so the lines below look
    // at the model itself.
    TCIOT lido;
    Ler(lido, Escrever(origem));
    const TAdicionarOperacao &a = *lido.AdicionarOperacao;
    EXPECT_DOUBLE_EQ(a.PesoCarga, 1500.75);
    EXPECT_EQ(a.DataInicioViagem, TDateTime::Encode(2024, 3, 5));
    EXPECT_EQ(a.CodigoTipoCarga, tpGranelPressurizada);
    ASSERT_EQ(a.Viagens->Count(), 2);
    EXPECT_EQ((*a.Viagens)[0].Valores->JustificativaOutrosDebitos, u"linha 1\r\nlinha 2 C:\\x41"_s);
    EXPECT_EQ((*a.Viagens)[0].TipoPagamento, eFRETE);
    EXPECT_EQ((*a.Viagens)[0].NotasFiscais->Count(), 2);
    EXPECT_EQ((*a.Viagens)[1].NotasFiscais->Count(), 0);
    EXPECT_EQ(a.ObservacoesAoTransportador->GetItem(0).Mensagem, u"Olá, motorista"_s);
    EXPECT_EQ(a.Impostos->DescricaoOutrosImpostos, u"ISS ;= [x]"_s);
    EXPECT_TRUE(a.Subcontratante->ResponsavelPeloPagamento);
    // Pessoa set "12345", but this field isn't carried for Subcontratante, so it comes back empty.
    EXPECT_TRUE(a.Subcontratante->RNTRC.isEmpty());
}

TEST(TCIOTIni, FormasFixasDosValores)
{
    TCIOT c;
    Preencher(c);
    c.Integradora->Operacao = opAdicionar;
    EmCadaLocale([&](const char *) {
        const QString texto = Escrever(c);
        // Decimals take a comma and dates are day/month/year under both locales: 1500.75 gives
        // 1500,75 and 5 March 2024 gives 05/03/2024.
        EXPECT_TRUE(texto.contains(u"\r\nPesoCarga=1500,75\r\n"_s));
        EXPECT_TRUE(texto.contains(u"\r\nDataInicioViagem=05/03/2024\r\n"_s));
        // CR, LF and the backslash become \x0D, \x0A and \x5C, which keeps the value on one line.
        // Escaping the backslash itself stops the original \x41 from being read back as the letter
        // A.
        EXPECT_TRUE(texto.contains(u"\r\nJustificativaOutrosDebitos=linha 1\\x0D\\x0Alinha 2 C:\\x5Cx41\r\n"_s));
        EXPECT_TRUE(texto.contains(u"[Veiculo1]\r\nPlaca=ABC1D21\r\n"_s));
        // Two line ends in a row would mean an empty line, so sections must follow each other
        // without a gap.
        EXPECT_FALSE(texto.contains(u"\r\n\r\n"_s));
    });
}

TEST(TCIOTIni, LeituraDeCasosDeBorda)
{
    // A flag of 2 is true; "." is taken as separator; an unknown code gives the first value;
    // "\xE9" is a Windows-1252 letter; an unreadable date gives none.
    TCIOT c;
    Ler(c,
        u"[infCIOT]\r\nOperacao=5\r\n[Adicionar]\r\nRetornoVazio=2\r\nPesoCarga=12.5\r\nTipoViagem=99\r\n"
        "JustificativaContingencia=Caf\\xE9 \\xZZ\r\nDataFimViagem=31/02/2024\r\nTipoPagamento=\r\n"_s);
    const TAdicionarOperacao &a = *c.AdicionarOperacao;
    EXPECT_TRUE(a.RetornoVazio);
    EXPECT_DOUBLE_EQ(a.PesoCarga, 12.5);
    EXPECT_EQ(a.TipoViagem, Indefinido);
    // ZZ isn't a pair of hex digits, so \xZZ stays as typed while \xE9 is decoded.
    EXPECT_EQ(a.JustificativaContingencia, u"Café \\xZZ"_s);
    EXPECT_TRUE(a.DataFimViagem.IsZero());

    // A list ends at the first list key that is FIM, blank or missing (a missing section too).
    const struct
    {
        // The line put inside [Viagem003]; it decides whether the list stops there.
        const char16_t *terceira;
        int viagens;
    } fins[] = {
        {u"DocumentoViagem=FIM", 2}, {u"DocumentoViagem=", 2},   {u"DocumentoViagem=   ", 2}, {u"Outra=x", 2},
        {u"DocumentoViagem=fim", 4}, {u"DocumentoViagem=D3", 4},
    };
    // Viagem004 is present each time, so a count of 2 shows that reading stops at the third
    // section instead of skipping it, and 4 that it went on. Lower-case "fim" counts as an
    // ordinary document name, so the end mark is case-sensitive.
    for (const auto &f : fins) {
        TCIOT v;
        Ler(v,
            u"[infCIOT]\r\nOperacao=6\r\n[Viagem001]\r\nDocumentoViagem=D1\r\n[Viagem002]\r\n"
            "DocumentoViagem=D2\r\n[Viagem003]\r\n"_s
                + QString::fromUtf16(f.terceira) + u"\r\n[Viagem004]\r\nDocumentoViagem=D4\r\n"_s);
        EXPECT_EQ(v.AdicionarViagem->Viagens->Count(), f.viagens) << QString::fromUtf16(f.terceira).toStdString();
    }
    // A trip written with an empty DocumentoViagem ends the trips on reading; the missing
    // Pagamento001 ends the payments.
    TCIOT v;
    Ler(v,
        u"[infCIOT]\r\nOperacao=6\r\n[Viagem001]\r\nDocumentoViagem=D1\r\n"
        "[NotaFiscal001001]\r\nNumero=\r\n[NotaFiscal001002]\r\nNumero=N2\r\n[Viagem002]\r\nDocumentoViagem=\r\n"
        "[Viagem003]\r\nDocumentoViagem=D3\r\n[Pagamento002]\r\nIdPagamentoCliente=P2\r\n"_s);
    ASSERT_EQ(v.AdicionarViagem->Viagens->Count(), 1);
    // Numero is the list key for notes. Being blank in 001001, it ends the list before 001002 is
    // reached, so N2 isn't loaded.
    EXPECT_EQ((*v.AdicionarViagem->Viagens)[0].NotasFiscais->Count(), 0);
    EXPECT_EQ(v.AdicionarViagem->Pagamentos->Count(), 0);

    // Login without a user takes nothing; Retificar's defaults.
    TCIOT l;
    // Set beforehand so that an overwrite by "nova" would show.
    l.Integradora->Senha = u"antiga"_s;
    Ler(l, u"[infCIOT]\r\nOperacao=0\r\n[Login]\r\nUsuario=\r\nSenha=nova\r\n"_s);
    EXPECT_EQ(l.Integradora->Senha, u"antiga"_s);
    TCIOT r;
    Ler(r, u"[infCIOT]\r\nOperacao=10\r\n[Retificar]\r\n"_s);
    // The section has no keys, yet these text fields come back as the string "0" and not empty.
    EXPECT_EQ(r.RetificarOperacao->CodigoIdentificacaoOperacao, u"0"_s);
    EXPECT_EQ(r.RetificarOperacao->CepDestino, u"0"_s);
}

TEST(TCIOTIni, Falhas)
{
    TCIOT c;
    // 33 matches no TpOperacao value, whereas 18 below is a known operation that has no INI form;
    // the two give different messages.
    EXPECT_EQ(mensagemDe([&] { Ler(c, u"[infCIOT]\r\nOperacao=33\r\n"_s); }),
              u"Valor inteiro inválido para TpOperacao: 33"_s);
    EXPECT_EQ(mensagemDe([&] { Ler(c, u"[infCIOT]\r\nOperacao=18\r\n"_s); }), u"Opção não implementada: IncluirRota"_s);
    // The operation is stored before the reader throws, so c keeps it. The next check relies on
    // this to make the writer fail in the same way.
    EXPECT_EQ(c.Integradora->Operacao, opIncluirRota);
    EXPECT_EQ(mensagemDe([&] { Escrever(c); }), u"Opção não implementada: IncluirRota"_s);
    // Text that isn't INI content is tried as a file name, while blank text gets a message of its
    // own.
    EXPECT_EQ(mensagemDe([&] { Ler(c, u"/nao/existe.ini"_s); }), u"Arquivo: /nao/existe.ini não encontrado."_s);
    EXPECT_EQ(mensagemDe([&] { Ler(c, u"  "_s); }), u"String INI informada não é válida."_s);

    const QString arquivo = PastaBaseTeste() + u"/contrato.ini"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Byte EA is "ê" in Windows-1252 and isn't valid UTF-8 in this position, so the file has to be
    // decoded as Windows-1252. The "n" after it isn't a hex digit, which ends the C++ escape where
    // intended.
    f.write("[infCIOT]\r\nOperacao=11\r\n[Cancelar]\r\nMotivo=Desist\xeancia\r\n");
    // Closing flushes the buffered bytes; the reader opens the file by name and would otherwise
    // find it incomplete.
    f.close();
    Ler(c, arquivo);
    EXPECT_EQ(c.CancelarOperacao->Motivo, u"Desistência"_s);
}
