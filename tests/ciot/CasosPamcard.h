#pragma once

// The Pamcard request cases the unit and net tests share: the model of each case and its golden
// pair list under tests/ciot/data/pamcard/<case>/.

#include "TestSupport.h"
#include "component/zcnCIOT.h"

#include <QStringList>

#include <algorithm>

namespace casos_pamcard {

using namespace Qt::StringLiterals;

// The identifier the service layer gives a contract: text, not a number.
inline const QString kIdCliente = u"MDFe-350012345"_s;
// The number the fake peer gives the first contract it registers.
inline const QString kCiot = u"123456780001"_s;

inline TDateTime Dia(int ano, int mes, int dia)
{
    return TDateTime::Encode(ano, mes, dia);
}

// Golden pair list: one pair a line, "key=value"; "key=" is a required pair sent empty
// ("<value/>"), a bare "key" a pair with no value element. The first line is the context; an
// empty list is no body at all.
inline QString CorpoDosPares(const QString &lista)
{
    const QStringList linhas = lista.split(u'\n', Qt::SkipEmptyParts);
    if (linhas.isEmpty())
        return {};
    QString corpo = u"<arg0>"_s;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        const qsizetype igual = linha.indexOf(u'=');
        const QString chave = igual < 0 ? linha : linha.left(igual);
        const QString valor = igual < 0 ? QString() : linha.mid(igual + 1);
        if (i == 0)
            corpo += u"<context>"_s + valor + u"</context>"_s;
        else if (igual < 0)
            corpo += u"<fields><key>"_s + chave + u"</key></fields>"_s;
        else if (valor.isEmpty())
            corpo += u"<fields><key>"_s + chave + u"</key><value/></fields>"_s;
        else
            corpo += u"<fields><key>"_s + chave + u"</key><value>"_s + valor + u"</value></fields>"_s;
    }
    return corpo + u"</arg0>"_s;
}

inline QString ArquivoDoCaso(const QString &caso, const QString &nome)
{
    return QString::fromUtf8(LeArquivo(PastaTestes() + u"/ciot/data/pamcard/"_s + caso + u'/' + nome));
}

inline QString CorpoDoCaso(const QString &caso)
{
    return CorpoDosPares(ArquivoDoCaso(caso, u"pares.txt"_s));
}

inline QStringList AlertasDoCaso(const QString &caso)
{
    return ArquivoDoCaso(caso, u"alertas.txt"_s).split(u'\n', Qt::SkipEmptyParts);
}

// One "fields" (or the context) a line, so a difference shows where it is.
inline QStringList PorPar(const QString &corpo)
{
    QString s = corpo;
    s.replace(u"</context>"_s, u"</context>\n"_s);
    s.replace(u"</fields>"_s, u"</fields>\n"_s);
    return s.split(u'\n');
}

// Names the first pair that differs, then compares byte for byte.
inline void ConfereCorpo(const QString &gerado, const QString &esperado)
{
    const QStringList g = PorPar(gerado), e = PorPar(esperado);
    for (qsizetype i = 0; i < std::max(g.size(), e.size()); ++i) {
        if (g.value(i) != e.value(i)) {
            ADD_FAILURE() << "pair " << i << "\n generated: " << g.value(i).toStdString()
                          << "\n expected:  " << e.value(i).toStdString();
            return;
        }
    }
    EXPECT_EQ(gerado.toUtf8(), esperado.toUtf8());
}

inline void Endereco(TEndereco &e, const QString &rua, const QString &numero, const QString &complemento,
                     const QString &bairro, int municipio, const QString &cep)
{
    e.Rua = rua;
    e.Numero = numero;
    e.Complemento = complemento;
    e.Bairro = bairro;
    e.CodigoMunicipio = municipio;
    e.CEP = cep;
}

// A freight contract: a CNPJ carrier, no subcontractor, a CPF driver (payee 2), ten vehicles,
// a first trip with two documents, a fiscal person known by its code.
inline void ContratoFrete(TAdicionarOperacao &o)
{
    o.MatrizCNPJ = u"11.222.333/0001-81"_s;
    o.FilialCNPJ = u"11.222.333/0002-62"_s;

    TPessoa &c = *o.Contratado;
    c.CpfOuCnpj = u"22.333.444/0001-55"_s;
    c.RNTRC = u"012345678"_s;
    c.NomeOuRazaoSocial = u"Transportes São José Ltda"_s;
    Endereco(*c.Endereco, u"Rua das Flores"_s, u"100"_s, u"Sala 2"_s, u"Centro"_s, 3550308, u"01310-100"_s);
    c.Endereco->xPais = u"Brasil"_s;
    c.Endereco->Uf = u"SP"_s;
    c.Endereco->xMunicipio = u"São Paulo"_s;
    c.Telefones->Fixo->DDD = 11;
    c.Telefones->Fixo->Numero = 33334444;
    c.EMail = u"contato@tsj.com.br"_s;
    c.InformacoesBancarias->InstituicaoBancaria = u"341"_s;
    c.InformacoesBancarias->Agencia = u"1234"_s;
    c.InformacoesBancarias->DigitoAgencia = u"5"_s;
    c.InformacoesBancarias->Conta = u"98765-4"_s;
    c.InformacoesBancarias->TipoConta = tcContaCorrente;
    // Not part of the payee group.
    c.CodigoNaIntegradora = 99;
    c.ResponsavelPeloPagamento = true;

    TMotorista &m = *o.Motorista;
    m.CpfOuCnpj = u"123.456.789-09"_s;
    m.Rg = u"12.345.678-X"_s;
    m.RgUf = u"SP"_s;
    m.RgEmissorId = 4;
    m.NomeOuRazaoSocial = u"José da Silva"_s;
    m.DataNascimento = Dia(1980, 4, 15);
    Endereco(*m.Endereco, u"Av. Brasil"_s, u"S/N"_s, {}, u"Jardim América"_s, 3509502, u"13010-050"_s);
    m.Endereco->xPais = u"Brasil"_s;
    m.Endereco->Uf = u"SP"_s;
    m.Endereco->xMunicipio = u"Campinas"_s;
    m.Telefones->Celular->OperadoraId = 2;
    m.Telefones->Celular->DDD = 19;
    m.Telefones->Celular->Numero = 991234567;
    m.Sexo = u"M"_s;
    m.NacionalidadeId = 1;
    m.NaturalidadeIbge = 3509502;
    m.MeioPagamentoId = 1;
    m.InformacoesBancarias->InstituicaoBancaria = u"001"_s;
    m.InformacoesBancarias->Agencia = u"4321"_s;
    m.InformacoesBancarias->Conta = u"12345-6"_s;
    m.InformacoesBancarias->TipoConta = tcContaPoupanca;
    TCartao &cartao = *m.InformacoesBancarias->Cartao;
    cartao.Numero = u"6789012345678901"_s;
    cartao.NumeroControle = u"77"_s;
    cartao.EmpresaNome = u"Cartões Brasil"_s;
    cartao.EmpresaCNPJ = u"33444555000166"_s;
    cartao.EmpresaRNTRC = u"0012-3456"_s;
    m.Escolaridade = 3;
    m.EstadoCivil = 1;
    m.NomeMae = u"Maria da Silva"_s;
    m.NumDependentes = 2;
    // The driver's own licence and mobile are not sent.
    m.CNH = u"12345678900"_s;
    m.Celular->DDD = 21;
    m.Celular->Numero = 988887777;

    o.IdOperacaoCliente = kIdCliente;
    o.DataInicioViagem = Dia(2026, 3, 5);
    o.DataFimViagem = Dia(2026, 3, 8);
    o.VeiculoCategoria = u"7"_s;
    for (int i = 0; i < 10; ++i) {
        TVeiculoCollectionItem &v = o.Veiculos->New();
        v.SetPlaca(i == 0 ? u"abc-1d23"_s : u"DEF1G0%1"_s.arg(i));
        if (i == 0)
            v.RNTRC = u"1234.5678"_s;
        v.NumeroEixos = 3;
    }

    TViagemCollectionItem &viagem = o.Viagens->New();
    viagem.DistanciaPercorrida = 450;
    TNotaFiscalCollectionItem &d1 = viagem.NotasFiscais->New();
    d1.TipoDocumentoPamcard = tdpNotaFiscal;
    d1.Numero = u"12345"_s;
    d1.Serie = u"1"_s;
    d1.QuantidadeDaMercadoriaNoEmbarque = 10;
    d1.Especie = u"CAIXA"_s;
    d1.Cubagem = 2.5;
    d1.CodigoNCMNaturezaCarga = 2204;
    d1.Peso = 1500.5;
    d1.ValorTotal = 25000;
    d1.ChaveAcesso = u"35260311222333000181550010000123451000123456"_s;
    d1.Remetente->CpfOuCnpj = u"44.555.666/0001-77"_s;
    d1.Remetente->CodigoNaIntegradora = 4711;
    d1.Remetente->NomeOuRazaoSocial = u"Conhecida pelo código"_s;
    TPessoa &dest = *d1.Destinatario;
    dest.CpfOuCnpj = u"987.654.321-00"_s;
    dest.NomeOuRazaoSocial = u"Ana Souza"_s;
    Endereco(*dest.Endereco, u"Rua B"_s, u"20"_s, {}, u"Vila Nova"_s, 3548500, u"11010-000"_s);

    TNotaFiscalCollectionItem &d2 = viagem.NotasFiscais->New();
    d2.TipoDocumentoPamcard = tdpConhecimento;
    d2.Numero = u"12346"_s;
    TPessoa &dest2 = *d2.Destinatario;
    dest2.CpfOuCnpj = u"55.666.777/0001-88"_s;
    dest2.NomeOuRazaoSocial = u"Comércio Santos Ltda"_s;
    Endereco(*dest2.Endereco, u"Av. Ana Costa"_s, u"500"_s, u"Loja 1"_s, u"Gonzaga"_s, 3548500, u"11060-000"_s);
    TPessoa &cons = *d2.Consignatario;
    cons.CpfOuCnpj = u"111.222.333-96"_s;
    cons.NomeOuRazaoSocial = u"Carlos Lima"_s;
    Endereco(*cons.Endereco, u"Rua C"_s, u"3"_s, {}, u"Centro"_s, 0, {});

    o.CodigoTipoCarga = tpCargaGeral;
    o.CodigoNCMNaturezaCarga = 123;
    o.PesoCarga = 12000.5;

    TRota &r = *o.Rota;
    r.Nome = u"Campinas-Santos"_s;
    r.OrigemCidadeIbge = 3509502;
    r.OrigemCidadeLatitude = u"-22.9056"_s;
    r.OrigemCidadeLongitude = u"-47.0608"_s;
    r.OrigemCidadeCep = u"13010-050"_s;
    r.OrigemCidadeNome = u"Campinas"_s;
    r.DestinoCidadeIbge = 3548500;
    r.DestinoCidadeLatitude = u"-23.9608"_s;
    r.DestinoCidadeLongitude = u"-46.3336"_s;
    r.DestinoEixoSuspenso = true;
    r.ObterUf = true;

    TPedagio &p = *o.Pedagio;
    p.ObterPraca = true;
    p.Valor = 35.8;
    TPedagioPracaCollectionItem &praca1 = p.Pracas->New();
    praca1.Id = 101;
    praca1.Valor = 12.3;
    TPedagioPracaCollectionItem &praca2 = p.Pracas->New();
    praca2.Id = 102;
    praca2.Valor = 23.5;

    o.Frete->ValorBruto = 5000;
    TFreteItemCollectionItem &i1 = o.Frete->Itens->New();
    i1.Tipo = 1;
    i1.Valor = 4500;
    TFreteItemCollectionItem &i2 = o.Frete->Itens->New();
    i2.Tipo = 2;
    i2.TarifaQuantidade = 1;
    i2.Valor = 500;

    TParcelaCollectionItem &parcela = o.Parcelas->New();
    parcela.Data = Dia(2026, 3, 10);
    parcela.EfetivacaoTipo = 1;
    parcela.FavorecidoTipoId = 1;
    parcela.NumeroCliente = u"P1"_s;
    parcela.Valor = 5000;

    o.DiferencaFreteCredito = true;
    o.ComprovacaoObservacao = u"Entregar com nota & canhoto"_s;
    o.CiotEmissor->CpfOuCnpj = u"11.222.333/0001-81"_s;
    o.CiotEmissor->NomeOuRazaoSocial = u"Empresa Emissora SA"_s;
    o.ContratacaoTipo = 1;
    // Not part of the Pamcard request.
    o.ValorFrete = 5000;
    o.TipoViagem = Padrao;
}

// The query right after a registration: by the client identifier, every flag off.
inline void ConsultaContrato(TObterCodigoOperacaoTransporte &o)
{
    o.MatrizCNPJ = u"11.222.333/0001-81"_s;
    o.IdOperacaoCliente = kIdCliente;
    o.AnoDeclaracao = 2026;
}

// A cancellation as the provider route fills it: the contractor that declared it, the CIOT
// number and the reason.
inline void CancelamentoSoCiot(TCancelarOperacao &o)
{
    o.MatrizCNPJ = u"11222333000181"_s;
    o.FilialCNPJ = u"11222333000181"_s;
    o.CodigoIdentificacaoOperacao = kCiot;
    o.Motivo = u"Viagem não realizada"_s;
}

// A closing as the provider route fills it: the contractor, the CIOT number, the freight and
// the weight declared.
inline void EncerramentoSoCiot(TEncerrarOperacao &o)
{
    o.MatrizCNPJ = u"11222333000181"_s;
    o.FilialCNPJ = u"11222333000181"_s;
    o.CodigoIdentificacaoOperacao = kCiot;
    o.Frete->ValorBruto = 1500;
    o.PesoCarga = 12.5;
}

} // namespace casos_pamcard
