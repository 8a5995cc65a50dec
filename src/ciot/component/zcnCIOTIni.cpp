/*
 * Converts one freight operation held in a TCIOT object to INI text and back. Both directions run
 * through the same walk: Percorrer picks the sections for the operation code, and each section is
 * a list of TCampo entries that bind a key to a variable of the object. TPercurso carries the
 * direction flag and the IniFile, so a key added to one field list is both written and read.
 * GravarIni stores the operation number in infCIOT first, and LerIni reads it back first, since
 * that number decides which sections are walked. Unparsable values become zero or empty instead of
 * stopping the reading, while an operation that Percorrer does not handle ends in an exception.
 */
#include "zcnCIOTIni.h"

#include "Exception.h"
#include "documento/ROZaZEDo.Ini.h"
#include "ini/IniFile.h"
#include "util/TextoArquivo.h"
#include "zcnCIOT.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// One key of a section: how its value is written and how a read value is stored.
struct TCampo
{
    // Key exactly as it stands in the INI, with any dotted prefix already joined, so changing it
    // changes the file format in both directions.
    QString Chave;
    // Called only when writing; yields the current value as text, not yet escaped, because Secao
    // applies Escapa to it.
    std::function<QString()> Valor;
    // Called only when reading; receives either the unescaped value or Padrao, so it has to cope
    // with an empty string.
    std::function<void(const QString &)> Guardar;
    QString Padrao; // taken when the key is missing
};
using TCampos = std::vector<TCampo>;

// The lambdas capture the referenced variable itself, not a copy, so a TCampo made here or by the
// functions below must not outlive the object it points into. The key and the default are copied
// and carry no such tie.
TCampo Texto(const QString &chave, QString &v, const QString &padrao = {})
{
    return {chave, [&v] { return v; }, [&v](const QString &t) { v = t; }, padrao};
}

// Has no default of its own, so a missing key arrives as an empty string, fails to parse and
// stores 0.
TCampo Inteiro(const QString &chave, int &v)
{
    return {chave,
            [&v] { return QString::number(v); },
            [&v](const QString &t) {
                // The whole trimmed text must be a number: " 12 " gives 12, while "12a" or an
                // empty value gives 0 and not the earlier content of v.
                bool ok = false;
                const int n = t.trimmed().toInt(&ok);
                v = ok ? n : 0;
            },
            {}};
}

TCampo Decimal(const QString &chave, double &v)
{
    return {chave,
            [&v] { return IniMDFe::Numero(v); },
            [&v](const QString &t) {
                // A decimal comma is accepted as well as a point, so "12,5" and "12.5" both give
                // 12.5. Thousands separators are not understood: "1.234,56" turns into "1.234.56",
                // fails to parse and stores 0.
                bool ok = false;
                const double n = QString(t.trimmed()).replace(u',', u'.').toDouble(&ok);
                v = ok ? n : 0;
            },
            {}};
}

TCampo Data(const QString &chave, TDateTime &v)
{
    return {chave,
            [&v] { return IniMDFe::Data(v); },
            [&v](const QString &t) {
                // A date that LerData rejects with an exception must not abort the whole reading,
                // so the field falls back to a default TDateTime.
                try {
                    v = IniMDFe::LerData(t.trimmed());
                } catch (const std::exception &) {
                    v = TDateTime();
                }
            },
            {}};
}

TCampo Flag(const QString &chave, bool &v)
{
    // Written strictly as 1 or 0, but any non-zero integer is read as true. Words such as "true"
    // do not parse as a number and therefore give false.
    return {chave,
            [&v] { return v ? u"1"_s : u"0"_s; },
            [&v](const QString &t) {
                bool ok = false;
                const int n = t.trimmed().toInt(&ok);
                v = ok && n != 0;
            },
            {}};
}

// Binds an enum through its pair of conversion functions, one to the code text and one back. E is
// deduced from the variable and from both functions, so a pair that belongs to another enum does
// not compile.
template<typename E>
TCampo Codigo(const QString &chave, E &v, QString (*para)(E), E (*de)(bool &, const QString &), const QString &padrao)
{
    // The default is a code, not an enumerator: it passes through the same conversion as a value
    // from the file. If the conversion reports failure, the enumerator with value 0 is stored.
    return {chave, [&v, para] { return para(v); },
            [&v, de](const QString &t) {
                bool ok = false;
                const E e = de(ok, t.trimmed());
                v = ok ? e : E(0);
            },
            padrao};
}

// The plate is reached through a getter and a setter, so this field captures the whole item
// instead of a reference to one member.
TCampo Placa(TVeiculoCollectionItem &v)
{
    return {u"Placa"_s, [&v] { return v.Placa(); }, [&v](const QString &t) { v.SetPlaca(t); }, {}};
}

// A CR, an LF and a backslash that would start "\xHH" go as escapes.
QString Escapa(const QString &valor)
{
    // The lookahead picks only a backslash that a reader would take for an escape; other
    // backslashes, as in "a\b", stay as they are. The text \x41 becomes \x5Cx41, which Desescapa
    // turns back into \x41.
    static const QRegularExpression barra(u"\\\\(?=[xX][0-9A-Fa-f]{2})"_s);
    QString t = valor;
    // Backslashes have to be handled before CR and LF. In the opposite order the backslash of a
    // freshly inserted \x0D would itself be escaped, and the line break would come back as plain
    // text.
    t.replace(barra, u"\\x5C"_s);
    return t.replace(u'\r', u"\\x0D"_s).replace(u'\n', u"\\x0A"_s);
}

// Every "\xHH" becomes the Windows-1252 character of that code.
QString Desescapa(const QString &valor)
{
    static const QRegularExpression escape(u"\\\\[xX]([0-9A-Fa-f]{2})"_s);
    // Shortcut for values without a backslash, which cannot hold an escape.
    if (!valor.contains(u'\\'))
        return valor;
    QString t;
    qsizetype inicio = 0;
    // Matches are taken from the original text, each search going on after the previous match, so
    // decoded characters are never examined again. That is why \x5Cx41 yields \x41 and not the
    // letter A.
    for (auto it = escape.globalMatch(valor); it.hasNext();) {
        const auto m = it.next();
        t += valor.mid(inicio, m.capturedStart() - inicio);
        // Two hex digits give at most FF, which fits the single byte handed to the Windows-1252
        // decoder; \x80, for instance, becomes the euro sign.
        t += Cp1252ParaTexto(QByteArray(1, char(m.captured(1).toUShort(nullptr, 16))));
        inicio = m.capturedEnd();
    }
    // Adds the text after the last escape; with no match at all inicio is still 0 and the value
    // comes back whole.
    return t + valor.mid(inicio);
}

// Pads to at least three digits: 7 gives "007". Longer numbers are not cut, so 1000 gives "1000".
QString Posicao(int i)
{
    return QString::number(i).rightJustified(3, u'0');
}

// The prefix goes in front of keys that already contain a dot: with "Telefones." the mobile area
// code is stored under "Telefones.Celular.DDD", with an empty prefix under "Celular.DDD".
TCampos TelefonesCampos(TTelefones &t, const QString &prefixo)
{
    return {
        Inteiro(prefixo + u"Celular.DDD"_s, t.Celular->DDD), Inteiro(prefixo + u"Celular.Numero"_s, t.Celular->Numero),
        Inteiro(prefixo + u"Fixo.DDD"_s, t.Fixo->DDD),       Inteiro(prefixo + u"Fixo.Numero"_s, t.Fixo->Numero),
        Inteiro(prefixo + u"Fax.DDD"_s, t.Fax->DDD),         Inteiro(prefixo + u"Fax.Numero"_s, t.Fax->Numero)};
}

// With an empty prefix the address keys lie directly among the other keys of the section, so the
// section must not have its own "Numero" or "CEP" beside them.
TCampos EnderecoCampos(TEndereco &e, const QString &prefixo)
{
    return {Texto(prefixo + u"Bairro"_s, e.Bairro), Texto(prefixo + u"Rua"_s, e.Rua),
            Texto(prefixo + u"Numero"_s, e.Numero), Texto(prefixo + u"Complemento"_s, e.Complemento),
            Texto(prefixo + u"CEP"_s, e.CEP),       Inteiro(prefixo + u"CodigoMunicipio"_s, e.CodigoMunicipio)};
}

// Takes b by value and moves its entries to the end of a, so a temporary list can be passed
// without copying its functions.
void Junta(TCampos &a, TCampos b)
{
    for (TCampo &c : b)
        a.push_back(std::move(c));
}

// The two switches decide whether ResponsavelPeloPagamento and RNTRC belong to the section. When
// one is off, that key is neither written nor read, and the member keeps the value it had.
TCampos PessoaCampos(TPessoa &p, bool responsavel, bool rntrc)
{
    TCampos c{Texto(u"NomeOuRazaoSocial"_s, p.NomeOuRazaoSocial), Texto(u"CpfOuCnpj"_s, p.CpfOuCnpj)};
    // Address and telephones share the section without a prefix. They do not clash because the
    // telephone keys start with "Celular.", "Fixo." or "Fax.", which keeps "Fixo.Numero" apart
    // from the street "Numero".
    Junta(c, EnderecoCampos(*p.Endereco, {}));
    c.push_back(Texto(u"EMail"_s, p.EMail));
    Junta(c, TelefonesCampos(*p.Telefones, {}));
    if (responsavel)
        c.push_back(Flag(u"ResponsavelPeloPagamento"_s, p.ResponsavelPeloPagamento));
    if (rntrc)
        c.push_back(Texto(u"RNTRC"_s, p.RNTRC));
    return c;
}

TCampos BancoCampos(TInformacoesBancarias &b)
{
    return {Texto(u"InstituicaoBancaria"_s, b.InstituicaoBancaria), Texto(u"Agencia"_s, b.Agencia),
            Texto(u"Conta"_s, b.Conta),
            Codigo(u"TipoConta"_s, b.TipoConta, tpTipoContaToCodigo, CodigoTotpTipoConta, u"0"_s)};
}

// Flattens the trip, its amounts and its bank data into one section. The invoices are left out
// here because they have sections of their own, walked by Viagens.
TCampos ViagemCampos(TViagemCollectionItem &v)
{
    TValoresOT &x = *v.Valores;
    TCampos c{Texto(u"DocumentoViagem"_s, v.DocumentoViagem),
              Inteiro(u"CodigoMunicipioOrigem"_s, v.CodigoMunicipioOrigem),
              Inteiro(u"CodigoMunicipioDestino"_s, v.CodigoMunicipioDestino),
              Texto(u"CepOrigem"_s, v.CepOrigem),
              Texto(u"CepDestino"_s, v.CepDestino),
              Inteiro(u"DistanciaPercorrida"_s, v.DistanciaPercorrida),
              Decimal(u"LatitudeOrigem"_s, v.LatitudeOrigem),
              Decimal(u"LongitudeOrigem"_s, v.LongitudeOrigem),
              Decimal(u"LatitudeDestino"_s, v.LatitudeDestino),
              Decimal(u"LongitudeDestino"_s, v.LongitudeDestino),
              Inteiro(u"QtdViagens"_s, v.QtdViagens),
              Decimal(u"TotalOperacao"_s, x.TotalOperacao),
              Decimal(u"TotalViagem"_s, x.TotalViagem),
              Decimal(u"TotalDeAdiantamento"_s, x.TotalDeAdiantamento),
              Decimal(u"TotalDeQuitacao"_s, x.TotalDeQuitacao),
              Decimal(u"Combustivel"_s, x.Combustivel),
              Decimal(u"Pedagio"_s, x.Pedagio),
              Decimal(u"OutrosCreditos"_s, x.OutrosCreditos),
              Texto(u"JustificativaOutrosCreditos"_s, x.JustificativaOutrosCreditos),
              Decimal(u"Seguro"_s, x.Seguro),
              Decimal(u"OutrosDebitos"_s, x.OutrosDebitos),
              Texto(u"JustificativaOutrosDebitos"_s, x.JustificativaOutrosDebitos),
              Codigo(u"TipoPagamento"_s, v.TipoPagamento, TpTipoPagamentoToCodigo, CodigoToTpTipoPagamento, u"1"_s)};
    Junta(c, BancoCampos(*v.InformacoesBancarias));
    return c;
}

// Nested objects are flattened into dotted keys, such as "DiferencaDeFrete.MargemGanho.Tipo".
// Codes with default "1" take that value when the key is missing, while the proportion types fall
// back to "0".
TCampos NotaCampos(TNotaFiscalCollectionItem &n)
{
    TDiferencaDeFrete &d = *n.DiferencaDeFrete;
    return {Texto(u"Numero"_s, n.Numero),
            Texto(u"Serie"_s, n.Serie),
            Texto(u"CnpjEmissor"_s, n.CnpjEmissor),
            Data(u"Data"_s, n.Data),
            Decimal(u"ValorTotal"_s, n.ValorTotal),
            Decimal(u"ValorDaMercadoriaPorUnidade"_s, n.ValorDaMercadoriaPorUnidade),
            Inteiro(u"CodigoNCMNaturezaCarga"_s, n.CodigoNCMNaturezaCarga),
            Texto(u"DescricaoDaMercadoria"_s, n.DescricaoDaMercadoria),
            Codigo(u"UnidadeDeMedidaDaMercadoria"_s, n.UnidadeDeMedidaDaMercadoria,
                   TpUnidadeDeMedidaDaMercadoriaToCodigo, CodigoToTpUnidadeDeMedidaDaMercadoria, u"0"_s),
            Codigo(u"TipoDeCalculo"_s, n.TipoDeCalculo, TpViagemTipoDeCalculoToCodigo, CodigoToTpViagemTipoDeCalculo,
                   u"1"_s),
            Decimal(u"ValorDoFretePorUnidadeDeMercadoria"_s, n.ValorDoFretePorUnidadeDeMercadoria),
            Decimal(u"QuantidadeDaMercadoriaNoEmbarque"_s, n.QuantidadeDaMercadoriaNoEmbarque),
            Codigo(u"ToleranciaDePerdaDeMercadoria.Tipo"_s, n.ToleranciaDePerdaDeMercadoria->Tipo,
                   TpTipoProporcaoToCodigo, CodigoToTpTipoProporcao, u"0"_s),
            Decimal(u"ToleranciaDePerdaDeMercadoria.Valor"_s, n.ToleranciaDePerdaDeMercadoria->Valor),
            Codigo(u"DiferencaDeFrete.Tipo"_s, d.Tipo, TpDiferencaFreteToCodigo, CodigoToTpDiferencaFrete, u"1"_s),
            Codigo(u"DiferencaDeFrete.Base"_s, d.Base, TpDiferencaFreteBaseCalculoToCodigo,
                   CodigoToTpDiferencaFreteBaseCalculo, u"1"_s),
            Codigo(u"DiferencaDeFrete.Tolerancia.Tipo"_s, d.Tolerancia->Tipo, TpTipoProporcaoToCodigo,
                   CodigoToTpTipoProporcao, u"0"_s),
            Decimal(u"DiferencaDeFrete.Tolerancia.Valor"_s, d.Tolerancia->Valor),
            Codigo(u"DiferencaDeFrete.MargemGanho.Tipo"_s, d.MargemGanho->Tipo, TpTipoProporcaoToCodigo,
                   CodigoToTpTipoProporcao, u"0"_s),
            Decimal(u"DiferencaDeFrete.MargemGanho.Valor"_s, d.MargemGanho->Valor),
            Codigo(u"DiferencaDeFrete.MargemPerda.Tipo"_s, d.MargemPerda->Tipo, TpTipoProporcaoToCodigo,
                   CodigoToTpTipoProporcao, u"0"_s),
            Decimal(u"DiferencaDeFrete.MargemPerda.Valor"_s, d.MargemPerda->Valor)};
}

// Short form for the unloading and settlement operations: number, series and unloaded quantity.
// Other members of the invoice are not touched when reading.
TCampos NotaCurtaCampos(TNotaFiscalCollectionItem &n)
{
    return {Texto(u"Numero"_s, n.Numero), Texto(u"Serie"_s, n.Serie),
            Decimal(u"QuantidadeDaMercadoriaNoDesembarque"_s, n.QuantidadeDaMercadoriaNoDesembarque)};
}

// IdPagamentoCliente doubles as the list key in Pagamentos, so it decides whether a payment
// section counts as present.
TCampos PagamentoCampos(TPagamentoCollectionItem &p)
{
    TCampos c{
        Texto(u"IdPagamentoCliente"_s, p.IdPagamentoCliente),
        Data(u"DataDeLiberacao"_s, p.DataDeLiberacao),
        Decimal(u"Valor"_s, p.Valor),
        Codigo(u"TipoPagamento"_s, p.TipoPagamento, TpTipoPagamentoToCodigo, CodigoToTpTipoPagamento, u"1"_s),
        Codigo(u"Categoria"_s, p.Categoria, TpTipoCategoriaPagamentoToCodigo, CodigoToTpTipoCategoriaPagamento, u"1"_s),
        Texto(u"Documento"_s, p.Documento),
        Texto(u"IndicadorPagamento"_s, p.IndicadorPagamento),
        Texto(u"CpfCnpjCreditado"_s, p.CpfCnpjCreditado),
        Inteiro(u"NumeroParcela"_s, p.NumeroParcela),
        Texto(u"CodigoPagamento"_s, p.CodigoPagamento)};
    Junta(c, BancoCampos(*p.InformacoesBancarias));
    Junta(c,
          {Texto(u"InformacaoAdicional"_s, p.InformacaoAdicional), Texto(u"TipoChavePix"_s, p.TipoChavePix),
           Texto(u"ValorChavePix"_s, p.ValorChavePix), Texto(u"IdentificadorPix"_s, p.IdentificadorPix),
           Texto(u"CnpjFilialAbastecimento"_s, p.CnpjFilialAbastecimento)});
    return c;
}

TCampos ImpostosCampos(TImpostos &i)
{
    return {Decimal(u"IRRF"_s, i.IRRF),
            Decimal(u"SestSenat"_s, i.SestSenat),
            Decimal(u"INSS"_s, i.INSS),
            Decimal(u"ISSQN"_s, i.ISSQN),
            Decimal(u"OutrosImpostos"_s, i.OutrosImpostos),
            Texto(u"DescricaoOutrosImpostos"_s, i.DescricaoOutrosImpostos)};
}

TCampos VeiculoCampos(TVeiculoCollectionItem &v)
{
    return {Placa(v), Texto(u"RNTRC"_s, v.RNTRC), Inteiro(u"NumeroEixos"_s, v.NumeroEixos)};
}

// Writing and reading one INI, walking the same sections in the same order.
class TPercurso
{
public:
    // Keeps a reference to the IniFile, which therefore has to live as long as this object. The
    // direction is fixed for the whole walk.
    TPercurso(IniFile &ini, bool gravando) : m_ini(ini), m_gravando(gravando) { }

    bool Gravando() const { return m_gravando; }

    // Writing puts out every key of the list, even when its value is empty. Reading overwrites
    // every bound variable: a key that ValueExists does not find gets its default, so nothing from
    // an earlier content of those variables survives.
    void Secao(const QString &nome, const TCampos &campos)
    {
        for (const TCampo &c : campos) {
            if (m_gravando)
                m_ini.WriteString(nome, c.Chave, Escapa(c.Valor()));
            else
                c.Guardar(m_ini.ValueExists(nome, c.Chave) ? Desescapa(m_ini.ReadString(nome, c.Chave)) : c.Padrao);
        }
    }

    // Items at positions 1, 2, ...: all of them when writing; when reading, until a list key
    // (missing: "FIM") that is "FIM" or blank.
    template<typename T, typename C, typename D>
    void Lista(TZORoObjectList<T> &lista, const QString &chaveLista, C nome, D depois)
    {
        // The counter starts at 1 and follows the order of the list, so the section names come out
        // without gaps, as the reading loop needs.
        if (m_gravando) {
            int i = 0;
            for (T &item : lista) {
                ++i;
                depois(item, i, nome(i));
            }
            return;
        }
        // Sections are probed one after another and the first missing one ends the list: with
        // positions 1, 2 and 4 in the file, only 1 and 2 are read.
        for (int i = 1;; ++i) {
            const QString secao = nome(i);
            const QString chave = Desescapa(m_ini.ReadString(secao, chaveLista, u"FIM"_s));
            // The end marker is compared exactly, with case; "fim" would count as an ordinary key
            // value.
            if (chave == u"FIM"_s || chave.trimmed().isEmpty())
                return;
            // The item is created only after its list key was accepted, so the probe that ends the
            // loop leaves no empty item behind. The list is not cleared here; new items join those
            // already in it.
            depois(lista.New(), i, secao);
        }
    }

    // For items that consist of a single section. The list key should also be among the fields
    // that campos returns: Lista only tests it, and it is Secao that writes it and stores it in
    // the item.
    template<typename T, typename C, typename F>
    void ListaSimples(TZORoObjectList<T> &lista, const QString &chaveLista, C nome, F campos)
    {
        Lista(lista, chaveLista, nome, [&](T &item, int, const QString &secao) { Secao(secao, campos(item)); });
    }

private:
    IniFile &m_ini;
    bool m_gravando;
};

void Viagens(TPercurso &p, TViagemCollection &viagens)
{
    p.Lista(
        viagens, u"DocumentoViagem"_s, [](int i) { return u"Viagem"_s + Posicao(i); },
        [&](TViagemCollectionItem &v, int i, const QString &secao) {
            // The trip comes first, then its invoices, whose section names join both positions:
            // the second invoice of trip 1 is "NotaFiscal001002". Each trip thus has its own run
            // of invoices, ended by its own first missing section.
            p.Secao(secao, ViagemCampos(v));
            p.ListaSimples(
                *v.NotasFiscais, u"Numero"_s, [i](int j) { return u"NotaFiscal"_s + Posicao(i) + Posicao(j); },
                NotaCampos);
        });
}

void Pagamentos(TPercurso &p, TPagamentoCollection &pagamentos)
{
    p.ListaSimples(
        pagamentos, u"IdPagamentoCliente"_s, [](int i) { return u"Pagamento"_s + Posicao(i); }, PagamentoCampos);
}

void Veiculos(TPercurso &p, TVeiculoCollection &veiculos)
{
    // Unlike the other lists, vehicle sections carry an unpadded number: "Veiculo1", not
    // "Veiculo001".
    p.ListaSimples(
        veiculos, u"Placa"_s, [](int i) { return u"Veiculo"_s + QString::number(i); }, VeiculoCampos);
}

void NotasCurtas(TPercurso &p, TNotaFiscalCollection &notas)
{
    // A single position follows the name here, as in "NotaFiscal001", because these invoices hang
    // directly on the operation and not on a trip.
    p.ListaSimples(
        notas, u"Numero"_s, [](int i) { return u"NotaFiscal"_s + Posicao(i); }, NotaCurtaCampos);
}

// The prefix keeps several message lists apart in one INI. The message text is itself the list
// key, so on reading a blank message or one that is just "FIM" ends the list.
void Mensagens(TPercurso &p, TMensagemCollection &lista, const QString &prefixo)
{
    p.ListaSimples(
        lista, u"Mensagem"_s, [&](int i) { return prefixo + Posicao(i); },
        [](TMensagemCollectionItem &m) { return TCampos{Texto(u"Mensagem"_s, m.Mensagem)}; });
}

void Adicionar(TPercurso &p, TAdicionarOperacao &a)
{
    // The field list is a temporary that lives until the call returns, and its references point
    // into the operation object, so nothing dangles while the section is processed.
    p.Secao(u"Adicionar"_s,
            {Codigo(u"TipoViagem"_s, a.TipoViagem, TpTipoViagemToCodigo, CodigoToTpTipoViagem, u"0"_s),
             Codigo(u"TipoPagamento"_s, a.TipoPagamento, TpTipoPagamentoToCodigo, CodigoToTpTipoPagamento, u"1"_s),
             Flag(u"BloquearNaoEquiparado"_s, a.BloquearNaoEquiparado),
             Texto(u"MatrizCNPJ"_s, a.MatrizCNPJ),
             Texto(u"FilialCNPJ"_s, a.FilialCNPJ),
             Texto(u"IdOperacaoCliente"_s, a.IdOperacaoCliente),
             Data(u"DataInicioViagem"_s, a.DataInicioViagem),
             Data(u"DataFimViagem"_s, a.DataFimViagem),
             Inteiro(u"CodigoNCMNaturezaCarga"_s, a.CodigoNCMNaturezaCarga),
             Decimal(u"PesoCarga"_s, a.PesoCarga),
             Codigo(u"TipoEmbalagem"_s, a.TipoEmbalagem, tpTipoEmbalagemToCodigo, CodigoTotpTipoEmbalagem, u"0"_s),
             Texto(u"CodigoIdentificacaoOperacaoPrincipal"_s, a.CodigoIdentificacaoOperacaoPrincipal),
             Codigo(u"EntregaDocumentacao"_s, a.EntregaDocumentacao, TpEntregaDocumentacaoToCodigo,
                    CodigoToTpEntregaDocumentacao, u"0"_s),
             Inteiro(u"QuantidadeSaques"_s, a.QuantidadeSaques),
             Inteiro(u"QuantidadeTransferencias"_s, a.QuantidadeTransferencias),
             Decimal(u"ValorSaques"_s, a.ValorSaques),
             Decimal(u"ValorTransferencias"_s, a.ValorTransferencias),
             Codigo(u"CodigoTipoCarga"_s, a.CodigoTipoCarga, tpTipoCargaToCodigo, CodigoTotpTipoCarga, u"0"_s),
             Flag(u"AltoDesempenho"_s, a.AltoDesempenho),
             Flag(u"ComposicaoVeicular"_s, a.ComposicaoVeicular),
             Flag(u"RetornoVazio"_s, a.RetornoVazio),
             Decimal(u"ValorFrete"_s, a.ValorFrete),
             Data(u"DataDeclaracao"_s, a.DataDeclaracao),
             Flag(u"IndContingencia"_s, a.IndContingencia),
             Texto(u"JustificativaContingencia"_s, a.JustificativaContingencia)});
    Viagens(p, *a.Viagens);
    p.Secao(u"Impostos"_s, ImpostosCampos(*a.Impostos));
    Pagamentos(p, *a.Pagamentos);
    // Only the identification of the contracted party is exchanged, not the full set of keys from
    // PessoaCampos.
    p.Secao(u"Contratado"_s, {Texto(u"CpfOuCnpj"_s, a.Contratado->CpfOuCnpj), Texto(u"RNTRC"_s, a.Contratado->RNTRC)});
    // The driver's mobile number goes under plain "DDD" and "Numero", without the "Celular."
    // prefix that TelefonesCampos uses.
    p.Secao(u"Motorista"_s,
            {Texto(u"CpfOuCnpj"_s, a.Motorista->CpfOuCnpj), Texto(u"CNH"_s, a.Motorista->CNH),
             Inteiro(u"DDD"_s, a.Motorista->Celular->DDD), Inteiro(u"Numero"_s, a.Motorista->Celular->Numero)});
    // The parties share one layout but differ in two keys: the recipient has neither, the others
    // have ResponsavelPeloPagamento, and of those only Contratante and ProprietarioCarga also have
    // RNTRC.
    p.Secao(u"Destinatario"_s, PessoaCampos(*a.Destinatario, false, false));
    p.Secao(u"Contratante"_s, PessoaCampos(*a.Contratante, true, true));
    p.Secao(u"SubContratante"_s, PessoaCampos(*a.Subcontratante, true, false));
    p.Secao(u"Consignatario"_s, PessoaCampos(*a.Consignatario, true, false));
    p.Secao(u"TomadorServico"_s, PessoaCampos(*a.TomadorServico, true, false));
    p.Secao(u"Remetente"_s, PessoaCampos(*a.Remetente, true, false));
    p.Secao(u"ProprietarioCarga"_s, PessoaCampos(*a.ProprietarioCarga, true, true));
    Veiculos(p, *a.Veiculos);
    // These persons are reduced to their document number, which is at the same time the key that
    // marks the end of the list.
    p.ListaSimples(
        *a.ContratantesCargaFracionada, u"CpfOuCnpj"_s,
        [](int i) { return u"ContratantesCargaFracionada"_s + Posicao(i); },
        [](TPessoa &pessoa) { return TCampos{Texto(u"CpfOuCnpj"_s, pessoa.CpfOuCnpj)}; });
    Mensagens(p, *a.ObservacoesAoTransportador, u"ObservacoesAoTransportador"_s);
    Mensagens(p, *a.ObservacoesAoCredenciado, u"ObservacoesAoCredenciado"_s);
}

// The sections of the operation; false for one without INI form.
bool Percorrer(TPercurso &p, TCIOT &c, TpOperacao op)
{
    switch (op) {
    case opLogin: {
        TIntegradora &i = *c.Integradora;
        // The probe reads the user into a local variable, so an INI without one leaves the
        // integrator, user and password already in the object unchanged and still counts as
        // success. It is skipped when writing, where it would put out an empty user.
        if (!p.Gravando()) {
            // Without a user nothing of the section is taken.
            QString usuario;
            p.Secao(u"Login"_s, {Texto(u"Usuario"_s, usuario)});
            if (usuario.isEmpty())
                return true;
        }
        p.Secao(u"Login"_s,
                {Texto(u"Integrador"_s, i.Integrador), Texto(u"Usuario"_s, i.Usuario), Texto(u"Senha"_s, i.Senha)});
        return true;
    }
    case opLogout: {
        TIntegradora &i = *c.Integradora;
        // Same probe as for the login, with the token as the deciding key: without it the token
        // and integrator already held are kept.
        if (!p.Gravando()) {
            QString token;
            p.Secao(u"Logout"_s, {Texto(u"Token"_s, token)});
            if (token.isEmpty())
                return true;
        }
        p.Secao(u"Logout"_s, {Texto(u"Token"_s, i.Token), Texto(u"Integrador"_s, i.Integrador)});
        return true;
    }
    case opGravarProprietario: {
        TGravarProprietario &g = *c.GravarProprietario;
        TCampos campos{Texto(u"CNPJ"_s, g.CNPJ),
                       Codigo(u"TipoPessoa"_s, g.TipoPessoa, tpTipoPessoaToCodigo, CodigoTotpTipoPessoa, u"0"_s),
                       Texto(u"RazaoSocial"_s, g.RazaoSocial), Texto(u"RNTRC"_s, g.RNTRC)};
        // Address and telephones go in without a prefix here, whereas the driver's section below
        // uses "Endereco." and "Telefones.". The two layouts are not interchangeable.
        Junta(campos, EnderecoCampos(*g.Endereco, {}));
        Junta(campos, TelefonesCampos(*g.Telefones, {}));
        p.Secao(u"GravarProprietario"_s, campos);
        return true;
    }
    case opGravarVeiculo: {
        TGravarVeiculo &v = *c.GravarVeiculo;
        // The axle key is "NumeroDeEixos" in this section, but "NumeroEixos" in the vehicle lists
        // built by VeiculoCampos.
        p.Secao(u"GravarVeiculo"_s,
                {Texto(u"Placa"_s, v.Placa), Texto(u"Renavam"_s, v.Renavam), Texto(u"Chassi"_s, v.Chassi),
                 Texto(u"RNTRC"_s, v.RNTRC), Inteiro(u"NumeroDeEixos"_s, v.NumeroDeEixos),
                 Inteiro(u"CodigoMunicipio"_s, v.CodigoMunicipio), Texto(u"Marca"_s, v.Marca),
                 Texto(u"Modelo"_s, v.Modelo), Inteiro(u"AnoFabricacao"_s, v.AnoFabricacao),
                 Inteiro(u"AnoModelo"_s, v.AnoModelo), Texto(u"Cor"_s, v.Cor), Inteiro(u"Tara"_s, v.Tara),
                 Inteiro(u"CapacidadeKg"_s, v.CapacidadeKg), Inteiro(u"CapacidadeM3"_s, v.CapacidadeM3),
                 Codigo(u"TipoRodado"_s, v.TipoRodado, TpTipoRodadoToCodigo, CodigoToTpTipoRodado, u"0"_s),
                 Codigo(u"TipoCarroceria"_s, v.TipoCarroceria, TpTipoCarroceriaToCodigo, CodigoToTpTipoCarroceria,
                        u"0"_s)});
        return true;
    }
    case opGravarMotorista: {
        TGravarMotorista &m = *c.GravarMotorista;
        TCampos campos{Texto(u"CPF"_s, m.CPF), Texto(u"Nome"_s, m.Nome), Texto(u"CNH"_s, m.CNH),
                       Data(u"DataNascimento"_s, m.DataNascimento),
                       Texto(u"NomeDeSolteiraDaMae"_s, m.NomeDeSolteiraDaMae)};
        Junta(campos, EnderecoCampos(*m.Endereco, u"Endereco."_s));
        Junta(campos, TelefonesCampos(*m.Telefones, u"Telefones."_s));
        p.Secao(u"GravarMotorista"_s, campos);
        return true;
    }
    case opAdicionar: Adicionar(p, *c.AdicionarOperacao); return true;
    case opAdicionarViagem: {
        TAdicionarViagem &a = *c.AdicionarViagem;
        p.Secao(u"AdicionarViagem"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, a.CodigoIdentificacaoOperacao),
                 Flag(u"NaoAdicionarParcialmente"_s, a.NaoAdicionarParcialmente)});
        Viagens(p, *a.Viagens);
        Pagamentos(p, *a.Pagamentos);
        return true;
    }
    case opAdicionarPagamento:
        p.Secao(u"AdicionarPagamento"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, c.AdicionarPagamento->CodigoIdentificacaoOperacao)});
        Pagamentos(p, *c.AdicionarPagamento->Pagamentos);
        return true;
    case opObterCodigoIOT:
    case opConsultarCIOTGerado: {
        TObterCodigoOperacaoTransporte &o = *c.ObterCodigoOperacaoTransporte;
        // Both operations fill the same request object and differ only in the section name, which
        // comes from the operation's text. Changing that text in TpOperacaoToStr would change the
        // INI format too.
        p.Secao(TpOperacaoToStr(op),
                {Texto(u"MatrizCNPJ"_s, o.MatrizCNPJ), Texto(u"IdOperacaoCliente"_s, o.IdOperacaoCliente),
                 Texto(u"CodigoIdentificacaoOperacao"_s, o.CodigoIdentificacaoOperacao),
                 Inteiro(u"AnoDeclaracao"_s, o.AnoDeclaracao)});
        return true;
    }
    case opObterPdf:
        p.Secao(u"ObterPdf"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, c.ObterOperacaoTransportePDF->CodigoIdentificacaoOperacao),
                 Texto(u"DocumentoViagem"_s, c.ObterOperacaoTransportePDF->DocumentoViagem)});
        return true;
    case opRetificar: {
        TRetificarOperacao &r = *c.RetificarOperacao;
        // A missing operation code or postal code is read as the text "0" rather than as an empty
        // string, unlike the other text fields.
        p.Secao(u"Retificar"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, r.CodigoIdentificacaoOperacao, u"0"_s),
                 Data(u"DataInicioViagem"_s, r.DataInicioViagem), Data(u"DataFimViagem"_s, r.DataFimViagem),
                 Inteiro(u"CodigoNCMNaturezaCarga"_s, r.CodigoNCMNaturezaCarga), Decimal(u"PesoCarga"_s, r.PesoCarga),
                 Inteiro(u"CodigoMunicipioOrigem"_s, r.CodigoMunicipioOrigem),
                 Inteiro(u"CodigoMunicipioDestino"_s, r.CodigoMunicipioDestino),
                 Inteiro(u"QuantidadeSaques"_s, r.QuantidadeSaques),
                 Inteiro(u"QuantidadeTransferencias"_s, r.QuantidadeTransferencias),
                 Decimal(u"ValorSaques"_s, r.ValorSaques), Decimal(u"ValorTransferencias"_s, r.ValorTransferencias),
                 Codigo(u"CodigoTipoCarga"_s, r.CodigoTipoCarga, tpTipoCargaToCodigo, CodigoTotpTipoCarga, u"0"_s),
                 Texto(u"CepOrigem"_s, r.CepOrigem, u"0"_s), Texto(u"CepDestino"_s, r.CepDestino, u"0"_s),
                 Inteiro(u"DistanciaPercorrida"_s, r.DistanciaPercorrida), Decimal(u"ValorFrete"_s, r.ValorFrete)});
        Veiculos(p, *r.Veiculos);
        return true;
    }
    case opCancelar:
        p.Secao(u"Cancelar"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, c.CancelarOperacao->CodigoIdentificacaoOperacao),
                 Texto(u"Motivo"_s, c.CancelarOperacao->Motivo)});
        return true;
    case opCancelarPagamento:
        p.Secao(u"CancelarPagamento"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, c.CancelarPagamento->CodigoIdentificacaoOperacao),
                 Texto(u"IdPagamentoCliente"_s, c.CancelarPagamento->IdPagamentoCliente),
                 Texto(u"Motivo"_s, c.CancelarPagamento->Motivo)});
        return true;
    case opEncerrar: {
        TEncerrarOperacao &e = *c.EncerrarOperacao;
        p.Secao(u"Encerrar"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, e.CodigoIdentificacaoOperacao),
                 Decimal(u"PesoCarga"_s, e.PesoCarga), Inteiro(u"QuantidadeSaques"_s, e.QuantidadeSaques),
                 Inteiro(u"QuantidadeTransferencias"_s, e.QuantidadeTransferencias)});
        // Closing uses the same trip, payment and tax sections as Adicionar, so a change to those
        // field lists affects both operations.
        Viagens(p, *e.Viagens);
        Pagamentos(p, *e.Pagamentos);
        p.Secao(u"Impostos"_s, ImpostosCampos(*e.Impostos));
        return true;
    }
    // This operation has no parameters: its INI holds nothing but the operation number, and
    // returning true marks it as supported.
    case opConsultarTipoCarga: return true;
    case opAlterarDataLiberacaoPagamento: {
        TAlterarDataLiberacaoPagamento &a = *c.AlterarDataLiberacaoPagamento;
        p.Secao(u"AlterarDataLiberacaoPagamento"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, a.CodigoIdentificacaoOperacao),
                 Texto(u"IdPagamentoCliente"_s, a.IdPagamentoCliente), Data(u"DataDeLiberacao"_s, a.DataDeLiberacao),
                 Texto(u"Motivo"_s, a.Motivo)});
        return true;
    }
    case opRegistrarQtdeMercadoriaDesembarque: {
        TRegistrarQuantidadeDaMercadoriaNoDesembarque &r = *c.RegistrarQuantidadeDaMercadoriaNoDesembarque;
        p.Secao(u"RegistrarQtdeMercadoriaDesembarque"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, r.CodigoIdentificacaoOperacao)});
        NotasCurtas(p, *r.NotasFiscais);
        return true;
    }
    case opRegistrarPagamentoQuitacao: {
        TRegistrarPagamentoQuitacao &r = *c.RegistrarPagamentoQuitacao;
        p.Secao(u"RegistrarPagamentoQuitacao"_s,
                {Texto(u"CodigoIdentificacaoOperacao"_s, r.CodigoIdentificacaoOperacao),
                 Texto(u"TokenCompra"_s, r.TokenCompra)});
        NotasCurtas(p, *r.NotasFiscais);
        return true;
    }
    case opConsultarFrota:
    case opConsultarSituacaoTransportador:
    case opConsultarExcecao: {
        TConsultarTransportador &t = *c.ConsultarTransportador;
        // Three queries share one object, and the section is named after the operation. The plates
        // follow as ordinary vehicle sections, "Veiculo1" onwards, and a blank plate ends them on
        // reading.
        p.Secao(TpOperacaoToStr(op),
                {Texto(u"CpfCnpjInteressado"_s, t.CpfCnpjInteressado),
                 Texto(u"CpfCnpjTransportador"_s, t.CpfCnpjTransportador),
                 Texto(u"RNTRCTransportador"_s, t.RNTRCTransportador)});
        Veiculos(p, *t.Placas);
        return true;
    }
    // Tells both callers that the operation has no INI form, which they turn into an exception.
    default: return false;
    }
}
} // namespace

QString TCIOTIniWriter::GravarIni()
{
    const TpOperacao op = CIOT->Integradora->Operacao;
    IniFile ini;
    // The number must be in the INI for LerIni to know which sections to expect.
    ini.WriteInteger(u"infCIOT"_s, u"Operacao"_s, TpOperacaoToInt(op));
    TPercurso percurso(ini, true);
    if (!Percorrer(percurso, *CIOT, op))
        throw Exception(u"Opção não implementada: "_s + TpOperacaoToStr(op));
    // Blank lines are squeezed out until none is left. One pass is not enough: three line breaks
    // in a row become two, which need another pass. Values written through Secao are unaffected,
    // since Escapa has already replaced their line breaks.
    QString texto = ini.ToText();
    while (texto.contains(u"\r\n\r\n"_s))
        texto.replace(u"\r\n\r\n"_s, u"\r\n"_s);
    return texto;
}

bool TCIOTIniReader::LerIni(const QString &iniString)
{
    QString texto;
    // The argument is either the INI text or a file name. Text holding "[", "]" and "=" is taken
    // as content; anything else that is not blank is treated as a path, so a path must lack at
    // least one of these characters.
    if (iniString.contains(u'[') && iniString.contains(u']') && iniString.contains(u'=')) {
        texto = iniString;
    } else if (iniString.trimmed().isEmpty()) {
        throw Exception(u"String INI informada não é válida."_s);
    } else {
        QFile arquivo(iniString);
        if (!arquivo.exists())
            throw Exception(u"Arquivo: %1 não encontrado."_s.arg(iniString));
        if (!arquivo.open(QIODevice::ReadOnly))
            throw Exception(u"String INI informada não é válida."_s);
        texto = DecodificaTextoArquivo(arquivo.readAll());
    }
    IniFile ini = IniFile::FromText(texto);
    // Without an Operacao key the number 0 is converted, and whatever operation that gives decides
    // the walk.
    const TpOperacao op = IntToTpOperacao(ini.ReadInteger(u"infCIOT"_s, u"Operacao"_s, 0));
    // Set before the sections are read, so the object keeps the new operation even if the walk
    // then ends in the exception below.
    CIOT->Integradora->Operacao = op;
    TPercurso percurso(ini, false);
    if (!Percorrer(percurso, *CIOT, op))
        throw Exception(u"Opção não implementada: "_s + TpOperacaoToStr(op));
    // Failure is reported by exception only; the result is never false.
    return true;
}
