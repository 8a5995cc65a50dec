// Seeded property test of the writer: the valid manifests of each modal, each with a few random
// changes, must give well-formed XML that either validates against the official schemas or
// carries an alert on every element the schemas refuse (on the element itself, not only on its
// group); a valid output read back and written again gives the same bytes.
//
// PANDRIVEL_PROPRIEDADES_SEMENTE fixes the seed (a new one each run otherwise) and
// PANDRIVEL_PROPRIEDADES_MODELOS the number of models; scripts/mdfe-propriedades.sh runs
// 100,000 of them with a fixed seed and prints the counts. A failure names the seed of its
// model: that seed with one model replays it.
#include "documento/ROZaZEDo.XmlReader.h"
#include "tst_XmlWriterDados.h"

#include "REZaVOvException.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"
#include "util/FusoHorario.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Sorteio = QRandomGenerator;

// Gives a pointer to the first item, or nullptr for an empty list. The change functions depend on
// this to do nothing when the modal drawn has no such list, or when an earlier change emptied it.
// The pointer is for immediate use; it must not outlive a change to the list.
template<typename Lista>
auto *Primeiro(Lista &lista)
{
    return lista.IsEmpty() ? nullptr : &lista[0];
}

// Draws from 0 to n - 1, so n must be at least 1: Ate(s, 4) gives 0, 1, 2 or 3.
int Ate(Sorteio &s, int n)
{
    return int(s.bounded(n));
}

// Returns a reference into valores, which must not be empty. Callers that pass a temporary list
// copy or use the result within the same statement, before the list is gone.
template<typename T>
const T &Um(Sorteio &s, const QList<T> &valores)
{
    return valores[Ate(s, int(valores.size()))];
}

// ---- values ----

QString TextoSorteado(Sorteio &s)
{
    // The pieces mix ordinary text with what usually breaks a writer: control characters and
    // U+FFFF that XML 1.0 forbids, CDATA marks, entities and quotes, blanks and line breaks, a
    // character outside the 16-bit range, and 70 letters to pass length limits. Whole CPF, CNPJ
    // and plate values let some fields stay valid.
    static const QList<QString> pedacos = {
        QString(), u"A"_s, u"a"_s, u"X"_s, u"ÁÉÇão"_s, u"  "_s, u"\t"_s, u"\n"_s, u"\r\n"_s,
        QString(QChar(1)), QString(QChar(0)), QString(QChar(0x1F)), QString(QChar(0xFFFF)),
        u"<![CDATA[x"_s, u"]]>"_s, u"&amp;<>\"'"_s, u"“aspas”"_s, u"–"_s, u"€"_s, u"😀"_s,
        u"1234567890"_s, QString(70, u'X'), u"abc@def.gh"_s, u" "_s, u"sp"_s, u"ABC1D23"_s, u"0"_s,
        u"00"_s, u"-1"_s, u"12345678909"_s, u"11222333000181"_s, u"1a2b3c"_s, u"SEM GTIN"_s};
    QString texto;
    // One to four pieces are joined. Since one piece is the empty string, the result can be empty,
    // and two valid numbers joined make one that is too long.
    const int n = Ate(s, 4) + 1;
    for (int i = 0; i < n; ++i)
        texto += Um(s, pedacos);
    return texto;
}

double NumeroSorteado(Sorteio &s)
{
    // Includes both sides of the half-cent (0.004 and 0.005), negatives, values with one digit
    // more than the last that fits, numbers beyond 32 bits, NaN and both infinities.
    static const QList<double> numeros = {0,    -1,   -0.004, 0.004, 0.005, 1,     7,          99,  100,
                                          999,  1000, 12.5,   -12.5, 123.456789, 999999999, 1e10, 1e15,
                                          0.5,  1e-9, 45678,  99999999, 100000000, -5,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity()};
    return Um(s, numeros);
}

TDateTime DataSorteada(Sorteio &s)
{
    // Results 0 to 5 are fixed cases: no date, a leap day, and dates at or just outside the ends
    // of the years 2000 to 2099. The seventh is a random date.
    switch (Ate(s, 7)) {
    case 0: return TDateTime();
    case 1: return TDateTime::Encode(1999, 12, 31, 23, 59, 59);
    case 2: return TDateTime::Encode(2100, 1, 1, 0, 0, 0);
    case 3: return TDateTime::Encode(2024, 2, 29, 12, 0, 0);
    case 4: return TDateTime::Encode(2000, 1, 1, 0, 0, 0);
    case 5: return TDateTime::Encode(2099, 12, 31, 23, 59, 59);
    default:
        // The day stops at 28 so that it exists in every month drawn.
        return TDateTime::Encode(2000 + Ate(s, 100), 1 + Ate(s, 12), 1 + Ate(s, 28), Ate(s, 24), Ate(s, 60),
                                 Ate(s, 60));
    }
}

// Stores the drawn number in a field of whatever type it has, so that one NUMERO macro serves
// text, whole-number and floating-point fields.
template<typename T>
void Poe(T &campo, double v)
{
    if constexpr (std::is_same_v<T, QString>) {
        // Twelve significant digits in the shortest form: 12.5 stays 12.5, but 1e15 becomes 1e+15,
        // which is not plain digits.
        campo = QString::number(v, 'g', 12);
    } else if constexpr (std::is_integral_v<T>) {
        // A whole-number field holds no NaN nor infinity: 0 and its limits stand for them.
        const double limite = double(std::numeric_limits<T>::max());
        // Converting a double that does not fit the whole-number type is undefined in C++, so NaN,
        // infinities and large values are settled before the cast. In a 32-bit field 1e10 becomes
        // 2147483647, and 12.5 is cut to 12.
        if (std::isnan(v))
            campo = T(0);
        else if (std::isinf(v))
            campo = v > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
        else
            campo = T(std::clamp(v, -limite, limite));
    } else {
        // Floating-point fields receive the value as drawn, so NaN and infinity do reach the
        // writer there.
        campo = T(v);
    }
}

// ---- the table of change kinds ----

struct Alteracao
{
    // nome is what the failure message shows. aplica edits the manifest in place and must take its
    // random values only from the generator it is given, or a seed would no longer replay its
    // model.
    const char *nome;
    std::function<void(TMDFe &, Sorteio &)> aplica;
};

// The path is used twice, as the member expression and, through #, as the name in reports, so the
// two cannot drift apart.
#define TEXTO(caminho) Alteracao{#caminho, [](TMDFe &m, Sorteio &s) { m.caminho = TextoSorteado(s); }}
// Changes the first item only and does nothing on an empty list. TEXTO_EM(seg, nApol) is reported
// as seg[0].nApol.
#define TEXTO_EM(lista, campo)                                                                      \
    Alteracao{#lista "[0]." #campo, [](TMDFe &m, Sorteio &s) {                                     \
                  if (auto *item = Primeiro(m.lista))                                              \
                      item->campo = TextoSorteado(s);                                              \
              }}
#define NUMERO(caminho) Alteracao{#caminho, [](TMDFe &m, Sorteio &s) { Poe(m.caminho, NumeroSorteado(s)); }}
#define NUMERO_EM(lista, campo)                                                                     \
    Alteracao{#lista "[0]." #campo, [](TMDFe &m, Sorteio &s) {                                     \
                  if (auto *item = Primeiro(m.lista))                                              \
                      Poe(item->campo, NumeroSorteado(s));                                         \
              }}
#define DATA(caminho) Alteracao{#caminho, [](TMDFe &m, Sorteio &s) { m.caminho = DataSorteada(s); }}
// quantos is how many values are drawn, 0 to quantos - 1, and the number is cast to the enum
// unchecked. It has to follow the enum: too small a number leaves the last values untested.
#define CODIGO(caminho, tipo, quantos)                                                              \
    Alteracao{#caminho, [](TMDFe &m, Sorteio &s) { m.caminho = static_cast<tipo>(Ate(s, quantos)); }}
// One good state code, the same in small letters, an unknown one, EX, an empty text and one that
// is too short.
#define SIGLA(caminho)                                                                              \
    Alteracao{#caminho, [](TMDFe &m, Sorteio &s) {                                                 \
                  m.caminho = Um(s, QList<QString>{u"SP"_s, u"sp"_s, u"XX"_s, u"EX"_s, u""_s, u"S"_s}); \
              }}

// Items of the first unloading municipality and its first documents.
TinfMunDescargaCollectionItem *Descarga(TMDFe &m)
{
    return Primeiro(m.infDoc.infMunDescarga);
}

// Finds the first transport unit of the first unloading municipality. An NF-e takes precedence: if
// there is one without units, the result is nullptr and the CT-e are not tried.
TinfUnidTranspCollectionItem *Unidade(TMDFe &m)
{
    TinfMunDescargaCollectionItem *d = Descarga(m);
    if (!d)
        return nullptr;
    if (auto *nfe = Primeiro(d->infNFe))
        return Primeiro(nfe->infUnidTransp);
    if (auto *cte = Primeiro(d->infCTe))
        return Primeiro(cte->infUnidTransp);
    return nullptr;
}

// The table is built at the first call and lives until the process ends, so references to its
// entries stay valid. It covers the fields of all four modals; an entry for another modal than the
// one drawn edits data that is not written, or finds its list empty.
const QList<Alteracao> &Textos()
{
    static const QList<Alteracao> t = {
        TEXTO(Ide.verProc), TEXTO(emit_.CNPJCPF), TEXTO(emit_.IE), TEXTO(emit_.xNome), TEXTO(emit_.xFant),
        TEXTO(emit_.enderEmit.xLgr), TEXTO(emit_.enderEmit.nro), TEXTO(emit_.enderEmit.xCpl),
        TEXTO(emit_.enderEmit.xBairro), TEXTO(emit_.enderEmit.xMun), TEXTO(emit_.enderEmit.fone),
        TEXTO(emit_.enderEmit.email), TEXTO_EM(Ide.infMunCarrega, xMunCarrega),
        TEXTO(rodo.veicTracao.placa), TEXTO(rodo.veicTracao.RENAVAM), TEXTO(rodo.veicTracao.cInt),
        TEXTO(rodo.veicTracao.prop.CNPJCPF), TEXTO(rodo.veicTracao.prop.IE), TEXTO(rodo.veicTracao.prop.RNTRC),
        TEXTO(rodo.veicTracao.prop.xNome), TEXTO_EM(rodo.veicTracao.condutor, xNome),
        TEXTO_EM(rodo.veicTracao.condutor, CPF), TEXTO_EM(rodo.veicReboque, placa), TEXTO(rodo.infANTT.RNTRC),
        TEXTO_EM(rodo.infANTT.infCIOT, CIOT), TEXTO_EM(rodo.infANTT.infCIOT, CNPJCPF),
        TEXTO_EM(rodo.infANTT.valePed.disp, CNPJForn), TEXTO_EM(rodo.infANTT.valePed.disp, nCompra),
        TEXTO_EM(rodo.infANTT.infContratante, xNome), TEXTO_EM(rodo.infANTT.infContratante, idEstrangeiro),
        TEXTO_EM(rodo.infANTT.infPag, idEstrangeiro), TEXTO_EM(rodo.infANTT.infPag, CNPJCPF),
        TEXTO_EM(rodo.infANTT.infPag, infBanc.PIX), TEXTO_EM(rodo.infANTT.infPag, infBanc.CNPJIPEF),
        TEXTO_EM(rodo.infANTT.infPag, infBanc.codBanco),
        TEXTO(rodo.codAgPorto), TEXTO_EM(rodo.lacRodo, nLacre),
        TEXTO(aereo.nac), TEXTO(aereo.matr), TEXTO(aereo.nVoo), TEXTO(aereo.cAerEmb),
        TEXTO(aquav.irin), TEXTO(aquav.tpEmb), TEXTO(aquav.cEmbar), TEXTO(aquav.xEmbar), TEXTO(aquav.nViagem),
        TEXTO(aquav.cPrtEmb), TEXTO(aquav.MMSI), TEXTO_EM(aquav.infTermCarreg, xTermCarreg),
        TEXTO_EM(aquav.infUnidCargaVazia, idUnidCargaVazia), TEXTO(ferrov.xPref), TEXTO(ferrov.xOri),
        TEXTO_EM(ferrov.vag, tpVag), TEXTO_EM(ferrov.vag, serie),
        Alteracao{"infNFe[0].chNFe/SegCodBarra", [](TMDFe &m, Sorteio &s) {
                      // A coin flip picks the field: the second bar code or the access key itself.
                      if (auto *d = Descarga(m); d && !d->infNFe.IsEmpty())
                          (Ate(s, 2) ? d->infNFe[0].SegCodBarra : d->infNFe[0].chNFe) = TextoSorteado(s);
                  }},
        Alteracao{"infCTe[0].SegCodBarra", [](TMDFe &m, Sorteio &s) {
                      if (auto *d = Descarga(m); d && !d->infCTe.IsEmpty())
                          d->infCTe[0].SegCodBarra = TextoSorteado(s);
                  }},
        Alteracao{"infUnidTransp[0].idUnidTransp/idUnidCarga", [](TMDFe &m, Sorteio &s) {
                      if (auto *u = Unidade(m)) {
                          // A unit without cargo units always has its own identifier changed,
                          // which avoids indexing an empty list.
                          if (Ate(s, 2) || u->infUnidCarga.IsEmpty())
                              u->idUnidTransp = TextoSorteado(s);
                          else
                              u->infUnidCarga[0].idUnidCarga = TextoSorteado(s);
                      }
                  }},
        Alteracao{"peri[0]", [](TMDFe &m, Sorteio &s) {
                      auto *d = Descarga(m);
                      auto *nfe = d ? Primeiro(d->infNFe) : nullptr;
                      auto *cte = d ? Primeiro(d->infCTe) : nullptr;
                      // The dangerous goods of the NF-e are used when there is an NF-e at all;
                      // those of the CT-e only when there is none.
                      auto *peri = nfe ? Primeiro(nfe->peri) : cte ? Primeiro(cte->peri) : nullptr;
                      if (peri)
                          (Ate(s, 2) ? peri->nONU : peri->xNomeAE) = TextoSorteado(s);
                  }},
        Alteracao{"infDoc.infMunDescarga[0].xMunDescarga", [](TMDFe &m, Sorteio &s) {
                      if (auto *d = Descarga(m))
                          d->xMunDescarga = TextoSorteado(s);
                  }},
        TEXTO_EM(seg, xSeg), TEXTO_EM(seg, CNPJ), TEXTO_EM(seg, CNPJCPF), TEXTO_EM(seg, nApol),
        TEXTO(prodPred.xProd), TEXTO(prodPred.cEAN), TEXTO(prodPred.NCM), TEXTO_EM(lacres, nLacre),
        TEXTO_EM(autXML, CNPJCPF), TEXTO(infAdic.infCpl), TEXTO(infAdic.infAdFisco), TEXTO(infRespTec.CNPJ),
        TEXTO(infRespTec.xContato), TEXTO(infRespTec.email), TEXTO(infRespTec.fone),
        Alteracao{"infMDFeSupl.qrCodMDFe", [](TMDFe &m, Sorteio &s) {
                      // The random text goes between the question mark and the real parameters, so
                      // characters that need escaping land inside an otherwise complete address.
                      m.infMDFeSupl.qrCodMDFe = u"https://dfe.exemplo/qrCode?"_s + TextoSorteado(s)
                          + u"?chMDFe="_s + kChaveBase + u"&tpAmb=2"_s;
                  }},
    };
    return t;
}

// Same scheme as Textos, with numbers. cUF, serie, nMDF and cMDF are also parts of the access key,
// so a value too large for its place can end in the exception that ConfereModelo counts as a
// refusal.
const QList<Alteracao> &Numeros()
{
    static const QList<Alteracao> t = {
        NUMERO(Ide.cUF), NUMERO(Ide.serie), NUMERO(Ide.nMDF), NUMERO(Ide.cMDF),
        NUMERO_EM(Ide.infMunCarrega, cMunCarrega), NUMERO(emit_.enderEmit.cMun), NUMERO(emit_.enderEmit.CEP),
        NUMERO(rodo.veicTracao.tara), NUMERO(rodo.veicTracao.capKG), NUMERO(rodo.veicTracao.capM3),
        NUMERO_EM(rodo.veicReboque, tara), NUMERO_EM(rodo.infANTT.valePed.disp, vValePed),
        NUMERO_EM(rodo.infANTT.infPag, vContrato), NUMERO_EM(rodo.infANTT.infPag, vAdiant),
        NUMERO_EM(rodo.infANTT.infContratante, infContrato.vContratoGlobal), NUMERO(ferrov.qVag),
        NUMERO_EM(ferrov.vag, pesoBC), NUMERO_EM(ferrov.vag, pesoR), NUMERO_EM(ferrov.vag, nVag),
        NUMERO_EM(ferrov.vag, nSeq), NUMERO_EM(ferrov.vag, TU), NUMERO(tot.qCTe), NUMERO(tot.qNFe),
        NUMERO(tot.qMDFe), NUMERO(tot.vCarga), NUMERO(tot.qCarga), NUMERO(prodPred.infLocalCarrega.CEP),
        NUMERO(prodPred.infLocalCarrega.latitude), NUMERO(prodPred.infLocalCarrega.longitude),
        NUMERO(prodPred.infLocalDescarrega.CEP), NUMERO(prodPred.infLocalDescarrega.latitude),
        NUMERO(prodPred.infLocalDescarrega.longitude),
        Alteracao{"infUnidTransp[0].qtdRat", [](TMDFe &m, Sorteio &s) {
                      if (auto *u = Unidade(m))
                          u->qtdRat = NumeroSorteado(s);
                  }},
        Alteracao{"infEntregaParcial", [](TMDFe &m, Sorteio &s) {
                      // Changes only one of the two quantities, so the delivered part and the
                      // total can disagree.
                      if (auto *d = Descarga(m); d && !d->infCTe.IsEmpty())
                          (Ate(s, 2) ? d->infCTe[0].infEntregaParcial.qtdParcial
                                     : d->infCTe[0].infEntregaParcial.qtdTotal) = NumeroSorteado(s);
                  }},
        Alteracao{"infDoc.infMunDescarga[0].cMunDescarga", [](TMDFe &m, Sorteio &s) {
                      if (auto *d = Descarga(m))
                          Poe(d->cMunDescarga, NumeroSorteado(s));
                  }},
    };
    return t;
}

const QList<Alteracao> &Datas()
{
    static const QList<Alteracao> t = {
        DATA(Ide.dhEmi), DATA(Ide.dhIniViagem), DATA(aereo.dVoo), DATA(ferrov.dhTrem), DATA(procMDFe.dhRecbto),
        Alteracao{"infPag[0].infPrazo[0].dVenc", [](TMDFe &m, Sorteio &s) {
                      // The test on p comes first, so infPrazo is looked at only when there is a
                      // payment.
                      if (auto *p = Primeiro(m.rodo.infANTT.infPag); p && !p->infPrazo.IsEmpty())
                          p->infPrazo[0].dVenc = DataSorteada(s);
                  }},
    };
    return t;
}

// Fields that hold one of a fixed set of codes. The enum values stay within the range drawn; the
// text ones, such as model, state codes and indReentrega, mix valid codes with wrong ones.
const QList<Alteracao> &Codigos()
{
    static const QList<Alteracao> t = {
        CODIGO(Ide.procEmi, TZORoProcessoEmissao, 5), CODIGO(Ide.tpEmis, TZORoTipoEmissao, 9),
        CODIGO(Ide.tpEmit, TTpEmitenteMDFe, 3), CODIGO(Ide.tpTransp, TTransportadorMDFe, 4),
        CODIGO(tot.cUnid, TUnidMed, 6), CODIGO(rodo.veicTracao.tpRod, TTipoRodado, 7),
        CODIGO(rodo.veicTracao.tpCar, TTipoCarroceria, 6), CODIGO(prodPred.tpCarga, TCarga, 11),
        CODIGO(aquav.tpNav, TTipoNavegacao, 2),
        Alteracao{"aquav.infUnidTranspVazia[0].tpUnidTranspVazia", [](TMDFe &m, Sorteio &s) {
                      if (auto *u = Primeiro(m.aquav.infUnidTranspVazia))
                          u->tpUnidTranspVazia = static_cast<TUnidTransp>(Ate(s, 7));
                  }},
        Alteracao{"infUnidTransp[0].tpUnidTransp", [](TMDFe &m, Sorteio &s) {
                      if (auto *u = Unidade(m))
                          u->tpUnidTransp = static_cast<TUnidTransp>(Ate(s, 7));
                  }},
        Alteracao{"disp[0].tpValePed", [](TMDFe &m, Sorteio &s) {
                      if (auto *d = Primeiro(m.rodo.infANTT.valePed.disp))
                          d->tpValePed = static_cast<TtpValePed>(Ate(s, 5));
                  }},
        Alteracao{"seg[0].respSeg", [](TMDFe &m, Sorteio &s) {
                      if (auto *g = Primeiro(m.seg))
                          g->respSeg = static_cast<TRspSegMDFe>(Ate(s, 2));
                  }},
        SIGLA(Ide.UFIni), SIGLA(Ide.UFFim), SIGLA(emit_.enderEmit.UF), SIGLA(rodo.veicTracao.UF),
        SIGLA(rodo.veicTracao.prop.UF),
        Alteracao{"Ide.infPercurso[0].UFPer", [](TMDFe &m, Sorteio &s) {
                      if (auto *p = Primeiro(m.Ide.infPercurso))
                          p->UFPer = Um(s, QList<QString>{u"MG"_s, u"mg"_s, u"XX"_s, u""_s});
                  }},
        Alteracao{"Ide.modelo", [](TMDFe &m, Sorteio &s) {
                      m.Ide.modelo = Um(s, QList<QString>{u"58"_s, u"57"_s, u"5"_s, u"058"_s});
                  }},
        Alteracao{"indReentrega", [](TMDFe &m, Sorteio &s) {
                      // Drawn once, so the NF-e and the CT-e get the same value.
                      const QString valor = Um(s, QList<QString>{u"1"_s, u"0"_s, u"2"_s, u""_s});
                      if (auto *d = Descarga(m)) {
                          if (auto *nfe = Primeiro(d->infNFe))
                              nfe->indReentrega = valor;
                          if (auto *cte = Primeiro(d->infCTe))
                              cte->indReentrega = valor;
                      }
                  }},
        Alteracao{"Ide.cUF 91", [](TMDFe &m, Sorteio &) { m.Ide.cUF = 91; }},
    };
    return t;
}

// Changes how many items a list has. The "sem" entries empty it; those named by a number fill it
// to one more than the layout takes. "processado" adds the protocol, which makes ConfereModelo
// validate against another schema.
const QList<Alteracao> &Contagens()
{
    static const QList<Alteracao> t = {
        Alteracao{"sem infMunCarrega", [](TMDFe &m, Sorteio &) { m.Ide.infMunCarrega.Clear(); }},
        Alteracao{"sem infMunDescarga", [](TMDFe &m, Sorteio &) { m.infDoc.infMunDescarga.Clear(); }},
        Alteracao{"sem condutor", [](TMDFe &m, Sorteio &) { m.rodo.veicTracao.condutor.Clear(); }},
        Alteracao{"sem vag", [](TMDFe &m, Sorteio &) { m.ferrov.vag.Clear(); }},
        Alteracao{"sem seg", [](TMDFe &m, Sorteio &) { m.seg.Clear(); }},
        Alteracao{"sem infPercurso", [](TMDFe &m, Sorteio &) { m.Ide.infPercurso.Clear(); }},
        Alteracao{"51 infMunCarrega", [](TMDFe &m, Sorteio &) {
                      // Existing items are kept and the added ones are well filled, so the count
                      // is the only thing wrong.
                      while (m.Ide.infMunCarrega.Count() < 51) {
                          auto &c = m.Ide.infMunCarrega.New();
                          c.cMunCarrega = 3550308;
                          c.xMunCarrega = u"SAO PAULO"_s;
                      }
                  }},
        Alteracao{"26 infPercurso", [](TMDFe &m, Sorteio &) {
                      while (m.Ide.infPercurso.Count() < 26)
                          m.Ide.infPercurso.New().UFPer = u"MG"_s;
                  }},
        Alteracao{"11 condutor", [](TMDFe &m, Sorteio &) {
                      while (m.rodo.veicTracao.condutor.Count() < 11) {
                          auto &c = m.rodo.veicTracao.condutor.New();
                          c.xNome = u"JOSE"_s;
                          c.CPF = u"12345678909"_s;
                      }
                  }},
        Alteracao{"4 veicReboque", [](TMDFe &m, Sorteio &) {
                      while (m.rodo.veicReboque.Count() < 4) {
                          auto &r = m.rodo.veicReboque.New();
                          r.placa = u"XYZ9A87"_s;
                          r.tara = 3000;
                          r.capKG = 1;
                          r.tpCar = tcAberta;
                          r.UF = u"PR"_s;
                      }
                  }},
        Alteracao{"documentos do município", [](TMDFe &m, Sorteio &) {
                      // The municipality itself remains, now without a single document.
                      if (auto *d = Descarga(m)) {
                          d->infCTe.Clear();
                          d->infNFe.Clear();
                          d->infMDFeTransp.Clear();
                      }
                  }},
        Alteracao{"processado", [](TMDFe &m, Sorteio &) { PreencheProtocolo(m); }},
    };
    return t;
}

// The zone setting; an offset it refuses leaves the previous one.
void DefineFuso(const QString &offset)
{
    try {
        DefinirFusoHorario({TModoFusoHorario::tmManual, offset});
    } catch (const Exception &) {
    }
}

// The first two entries change the process-wide zone setting, not the manifest, and their effect
// lasts until the setting is changed again; ConfereModelo resets it for each model for this
// reason.
const QList<Alteracao> &Fusos()
{
    static const QList<Alteracao> t = {
        Alteracao{"fuso manual", [](TMDFe &, Sorteio &s) {
                      DefineFuso(Um(s, QList<QString>{u"-11:00"_s, u"+12:00"_s, u"+00:00"_s, u"-03:00"_s,
                                                      u"+05:30"_s, u"+14:00"_s, u"-12:00"_s, u"-03:30"_s}));
                  }},
        Alteracao{"fuso por UF", [](TMDFe &, Sorteio &) { DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}}); }},
        // As read from another system's document.
        Alteracao{"offset lido", [](TMDFe &m, Sorteio &s) {
                      // Offsets are in seconds: 5 * 3600 + 1800 is 19800, that is +05:30.
                      const int offset =
                          Um(s, QList<int>{-5 * 3600, -4 * 3600, -3 * 3600, -2 * 3600, 0, 5 * 3600 + 1800});
                      // All the date-times get the same offset, as in a document written by one
                      // system in one zone.
                      m.Ide.offsetDhEmi = offset;
                      m.Ide.offsetDhIniViagem = offset;
                      m.ferrov.offsetDhTrem = offset;
                      m.procMDFe.offsetDhRecbto = offset;
                  }},
    };
    return t;
}

// Holds a function and not the list, so that kTipos can be a plain constant array and each table
// is built only when first drawn.
struct Tipo
{
    const char *nome;
    const QList<Alteracao> &(*alteracoes)();
};

// The kind is drawn before the entry, so each kind has the same chance whatever the length of its
// table. A seed stands for positions here and in the tables: adding, removing or moving an entry
// makes old seeds replay other changes.
const Tipo kTipos[] = {{"texto", Textos}, {"número", Numeros}, {"data", Datas},
                       {"código", Codigos}, {"contagem", Contagens}, {"fuso", Fusos}};

// elemento is both the name shown in reports and the element that is checked against the modal's
// own schema.
struct Modal
{
    void (*preenche)(TMDFe &);
    const char *elemento;
    const char *schema;
};

// ConfereModelo draws the position with a literal 4, which must change together with this list.
const Modal kModais[] = {
    {PreencheRodoviario, "rodo", "mdfeModalRodoviario_v3.00.xsd"},
    {PreencheAereo, "aereo", "mdfeModalAereo_v3.00.xsd"},
    {PreencheAquaviario, "aquav", "mdfeModalAquaviario_v3.00.xsd"},
    {PreencheFerroviario, "ferrov", "mdfeModalFerroviario_v3.00.xsd"},
};

// ---- the oracle ----

// The names one schema error is about: the element, the attribute, the children expected. On
// the field itself only: the group that misses a child is not its field.
QStringList NomesDoErro(const QString &erro, bool soNoCampo = false)
{
    // Takes the element and, if present, the attribute, without the namespace in braces that
    // precedes the name.
    static const QRegularExpression kElemento(u"Element '(?:\\{[^}]*\\})?([^']+)'(?:, attribute '([^']+)')?"_s);
    // Matches both forms, "Expected is ( a )" and "Expected is one of ( a, b )".
    static const QRegularExpression kEsperado(u"Expected is (?:one of )?\\( ([^)]*) \\)"_s);
    QStringList nomes;
    // This kind of error is reported on the parent. For an ide without its cUF the names are ide
    // and cUF, but with soNoCampo only cUF, so an alert on the group is not enough.
    const bool faltaFilho = erro.contains(u"Missing child element"_s);
    if (const auto m = kElemento.match(erro); m.hasMatch() && !(soNoCampo && faltaFilho)) {
        // For an attribute error the attribute is the field at fault, and its element is added
        // only in the lenient mode.
        nomes << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2));
        if (!m.captured(2).isEmpty() && !soNoCampo)
            nomes << m.captured(1);
    }
    // Each expected name is a candidate, since an alert may name the tag that should have come at
    // this point rather than the one found there.
    if (const auto m = kEsperado.match(erro); m.hasMatch())
        for (QString nome : m.captured(1).split(u", "_s))
            nomes << nome.remove(QRegularExpression(u"^\\{[^}]*\\}"_s)).trimmed();
    return nomes;
}

// True when an alert names one of the names as its tag ("ID:#x/tag(", or one of "a/b(").
bool Alertado(const QStringList &alertas, const QStringList &nomes)
{
    for (const QString &alerta : alertas) {
        // Cuts off the description, where a field name could appear by chance. Without a
        // parenthesis the index is -1 and left returns the whole text.
        const qsizetype abre = alerta.indexOf(u'(');
        const QString tag = alerta.left(abre);
        // The slashes make whole names match. In "ID:#131/CNPJ(CNPJ da Seguradora)" the part kept
        // ends with "/CNPJ"; in a tag such as "a/CNPJ/CPF" CNPJ is found between slashes and CPF
        // at the end.
        for (const QString &nome : nomes)
            if (tag.endsWith(u"/"_s + nome) || tag.contains(u"/"_s + nome + u"/"_s))
                return true;
    }
    // An empty list of names also ends here, so an error whose text cannot be understood counts as
    // having no alert.
    return false;
}

// Each finished model adds one to modelos and one to a single outcome. The exception is
// reescritaDiferente, which counts models already included in validos; the other outcomes add up
// to modelos.
struct Contagem
{
    long modelos = 0;
    long excecoes = 0;
    long malFormados = 0;
    long validos = 0;
    long invalidosComAlerta = 0;
    long invalidosSemAlerta = 0;
    long alertaEmOutroCampo = 0;
    long reescritaDiferente = 0;
};

QString SchemaXmlWriterPropriedades(const char *arquivo)
{
    return PastaSchemasMDFe() + u"/"_s + QString::fromUtf8(arquivo);
}

// One entry per error; a value with a line break continues its error on the next lines.
QStringList ErrosDe(const QString &erros)
{
    QStringList lista;
    for (const QString &linha : erros.split(u'\n', Qt::SkipEmptyParts)) {
        // The isEmpty test also makes last() valid when the text does not start with an element
        // error.
        if (lista.isEmpty() || linha.startsWith(u"Element '"_s))
            lista.append(linha.trimmed());
        else
            lista.last() += u' ' + linha.trimmed();
    }
    return lista;
}

// One model: builds it, checks the output; an empty text when every property holds.
QString ConfereModelo(quint32 semente, Contagem &contagem)
{
    // Everything random in the model comes from this generator, in a fixed order: modal, number of
    // changes, then kind, entry and values of each.
    Sorteio s(semente);
    const Modal &modal = kModais[Ate(s, 4)];
    TMDFe mdfe;
    modal.preenche(mdfe);
    // An earlier model may have left another zone in the process. Without this reset the result
    // would depend on the models before it, and replaying one seed alone could differ.
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
    QStringList feitas;
    // One to three changes, drawn independently, so the same field can be hit twice and a later
    // change can undo or hide an earlier one.
    const int quantas = 1 + Ate(s, 3);
    for (int i = 0; i < quantas; ++i) {
        const Tipo &tipo = kTipos[Ate(s, int(std::size(kTipos)))];
        const Alteracao &alteracao = Um(s, tipo.alteracoes());
        alteracao.aplica(mdfe, s);
        feitas << QString::fromUtf8(tipo.nome) + u": "_s + QString::fromUtf8(alteracao.nome);
    }
    ++contagem.modelos;
    const QString contexto = u"semente %1, modal %2, alterações: %3"_s.arg(semente)
                                 .arg(QString::fromUtf8(modal.elemento), feitas.join(u"; "_s));

    TMDFeXmlWriter writer(mdfe);
    QByteArray xml;
    try {
        // The return value is not used: the XML and the alerts are what is judged.
        writer.GerarXml();
        xml = writer.Document().Xml();
    } catch (const EREZaVOvException &) {
        // A key field that does not fit the key: refused before anything is written.
        ++contagem.excecoes;
        // An empty text means no failure, so a refusal is accepted and only counted. An exception
        // of another type is not caught here and reaches the test.
        return {};
    }
    // Looked up after the changes, because "processado" can have filled the protocol, and the root
    // element then needs the other schema.
    const bool processado = !mdfe.procMDFe.nProt.isEmpty();
    QString erros = ErrosXsd(xml, SchemaXmlWriterPropriedades(processado ? "procMDFe_v3.00.xsd" : "mdfe_v3.00.xsd"));
    // ErrosXsd marks text that does not parse with this prefix. It must be handled before the
    // modal check and before ErrosDe, which expect schema errors.
    if (erros.startsWith(u"XML inválido"_s)) {
        ++contagem.malFormados;
        return u"XML mal formado (%1): %2\n%3"_s.arg(erros, contexto, QString::fromUtf8(xml));
    }
    // The modal group is checked by itself against its own schema; both error lists must be empty
    // for the model to be valid.
    const QString errosModal = ErrosXsdDoElemento(xml, QString::fromUtf8(modal.elemento), SchemaXmlWriterPropriedades(modal.schema));
    QStringList linhas = ErrosDe(erros) + ErrosDe(errosModal);
    if (linhas.isEmpty()) {
        ++contagem.validos;
        TMDFe lido;
        TMDFeXmlReader leitor(&lido);
        leitor.SetArquivo(QString::fromUtf8(xml));
        // Reading and writing again happen under the zone setting this model ended with, so dates
        // have the same setting in both outputs and every byte can be compared.
        leitor.LerXml();
        TMDFeXmlWriter outro(lido);
        outro.GerarXml();
        const QByteArray deNovo = outro.Document().Xml();
        if (deNovo != xml) {
            ++contagem.reescritaDiferente;
            return u"Lido e escrito de novo, mudou (%1):\n%2\n%3"_s.arg(contexto, QString::fromUtf8(xml),
                                                                     QString::fromUtf8(deNovo));
        }
        return {};
    }
    // Every error needs its own alert, and the first one without it ends the model. Two passes of
    // Alertado tell the failures apart: no alert at all, or one that names only the group or the
    // element around the field.
    for (const QString &linha : linhas) {
        if (!Alertado(writer.ListaDeAlertas(), NomesDoErro(linha))) {
            ++contagem.invalidosSemAlerta;
            return u"Inválido sem alerta (%1): %2\nalertas: %3"_s.arg(contexto, linha,
                                                                   writer.ListaDeAlertas().join(u" | "_s));
        }
        // Example: an error for a missing child is matched by an alert on the parent in the check
        // above, but here only an alert that names the child will do.
        if (!Alertado(writer.ListaDeAlertas(), NomesDoErro(linha, true))) {
            ++contagem.alertaEmOutroCampo;
            return u"Inválido com alerta em outro campo (%1): %2\nalertas: %3"_s.arg(
                contexto, linha, writer.ListaDeAlertas().join(u" | "_s));
        }
    }
    // Reached only when all the errors passed both checks: an invalid output that the user was
    // properly told about.
    ++contagem.invalidosComAlerta;
    return {};
}

quint32 SementeInicial()
{
    bool ok = false;
    // An unset variable, or one that is not a number that fits 32 bits, leaves ok false, and a
    // random seed is used.
    const quint32 fixa = qEnvironmentVariable("PANDRIVEL_PROPRIEDADES_SEMENTE").toUInt(&ok);
    return ok ? fixa : QRandomGenerator::global()->generate();
}

// A few thousand models; a few hundred under the sanitizers, which make each one ten times slower.
int Modelos()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PANDRIVEL_PROPRIEDADES_MODELOS", &ok);
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kPadrao = 300;
#else
    constexpr int kPadrao = 3000;
#endif
    // Zero, a negative number or a text that is not a number falls back to the default, so the
    // test cannot pass by running no models.
    return ok && n > 0 ? n : kPadrao;
}

// The suite name of its own lets a test filter run or skip these long checks apart from the other
// XmlWriterTest cases.
class XmlWriterPropriedades : public XmlWriterTest {};

TEST_F(XmlWriterPropriedades, SaidaBemFormadaValidaOuAlertadaEReescritaIgual)
{
    const quint32 inicial = SementeInicial();
    const int modelos = Modelos();
    Contagem contagem;
    int falhas = 0;
    for (int i = 0; i < modelos; ++i) {
        // Each model has its own seed, the initial one plus its position, wrapping around at 32
        // bits. With 100 as the initial seed, model 7 uses 107, and running one model with seed
        // 107 repeats it.
        const QString falha = ConfereModelo(inicial + quint32(i), contagem);
        // All failures are counted, but only the first five are printed, so that one broken rule
        // does not flood the log. The emptiness test comes first and keeps good models out of the
        // count.
        if (!falha.isEmpty() && ++falhas <= 5)
            ADD_FAILURE() << "semente inicial " << inicial << ", modelo " << i << ": " << falha.toStdString();
    }
    // Printed on success too: the counts show how the models were spread, and the seed is needed
    // to repeat a run.
    std::printf("modelos %ld (semente inicial %u): mal formados %ld, inválidos sem alerta %ld, "
                "com alerta em outro campo %ld, reescrita diferente %ld; válidos %ld, inválidos com alerta %ld, "
                "recusados com exceção %ld\n",
                contagem.modelos, inicial, contagem.malFormados, contagem.invalidosSemAlerta,
                contagem.alertaEmOutroCampo, contagem.reescritaDiferente, contagem.validos,
                contagem.invalidosComAlerta, contagem.excecoes);
    // Fails the test on the full count, including the failures beyond the five shown.
    EXPECT_EQ(falhas, 0);
    // The changes must leave a good share of the models valid, or the rewrite goes untested.
    EXPECT_GT(contagem.validos, contagem.modelos / 10);
}

} // namespace
