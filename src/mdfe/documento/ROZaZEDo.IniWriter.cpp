/*
 * Turns a filled TMDFe into INI text in two passes. GravarIni first checks the document, then an
 * Escritor walks it and opens named sections with key=value lines in a TextoIni; only when the
 * walk is over does TextoIni::Texto join them into one string. Lines go to whichever section was
 * opened last, so the order of calls decides where a value lands. Document references at one
 * position produce child sections with the same names; Escritor compares those while walking, and
 * Texto writes a repeated section once. A conflict ends in an exception, so the caller gets the
 * whole text or none.
 */
#include "documento/ROZaZEDo.IniWriter.h"

#include "REZaVOvUtil.h"
#include "ROZaZEDoException.h"
#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.Ini.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace IniMDFe;

namespace {

// Sections in the order they are opened; a name opened twice must carry the
// same lines.
class TextoIni
{
public:
    // The defaulted equality compares the name and then the lines in their order. ConfereFilhos
    // relies on it, so a member added here becomes part of what must match between document
    // references.
    struct Secao {
        QString nome;
        QStringList linhas;
        friend bool operator==(const Secao &, const Secao &) = default;
    };

    // Makes the new section the target of the Str, Int and Num calls that follow. A parent's own
    // keys must therefore be written before a child section is opened, as nothing goes back to an
    // earlier one.
    void Abre(const QString &nome) { m_secoes.push_back({nome, {}}); }
    // Needs at least one Abre before it, because back() on an empty vector is undefined. Int and
    // Num end here too, so Escapa is applied to values in this one place; keys are written as
    // given.
    void Str(const QString &chave, const QString &valor) { m_secoes.back().linhas << chave + u'=' + Escapa(valor); }
    void Int(const QString &chave, int valor) { Str(chave, QString::number(valor)); }
    void Num(const QString &chave, double valor) { Str(chave, Numero(valor)); }

    std::size_t Quantidade() const { return m_secoes.size(); }
    // The sections opened from that count on.
    std::vector<Secao> Desde(std::size_t inicio) const
    {
        // Returns copies, so the result stays valid when a later Abre makes m_secoes grow, and
        // callers may move out of it without touching the stored sections.
        return {m_secoes.begin() + std::ptrdiff_t(inicio), m_secoes.end()};
    }

    QString Texto() const
    {
        QString texto;
        // Holds pointers to the lines inside m_secoes instead of copies. That works because this
        // method is const and nothing is added while it runs.
        QHash<QString, const QStringList *> escritas;
        for (const Secao &s : m_secoes) {
            // Names are compared without regard to case, so "Peri001" and "peri001" would count as
            // one section, while the text keeps the spelling of the first.
            const QString chave = s.nome.toLower();
            if (const QStringList *anterior = escritas.value(chave)) {
                // The lists must agree in content and in order; the same keys written in another
                // order count as different.
                if (*anterior != s.linhas)
                    throw ItensDiferentes(s.nome);
                // A repeat with equal lines adds nothing, so the section stays where it was first
                // opened.
                continue;
            }
            escritas.insert(chave, &s.linhas);
            texto += u'[' + s.nome + u"]\r\n"_s;
            for (const QString &linha : s.linhas)
                texto += linha + u"\r\n"_s;
        }
        return texto;
    }

    // Builds the exception and leaves the throw to the caller, so Texto and ConfereFilhos report a
    // conflict with the same message, naming the section concerned.
    static EROZaZEDoException ItensDiferentes(const QString &secao)
    {
        return EROZaZEDoException(u"MDFe Inconsistente para gerar INI. Documentos na mesma posição do município "
                                  "têm itens diferentes na seção [%1]."_s.arg(secao));
    }

private:
    std::vector<Secao> m_secoes;
};

// Keeps only references to the document and the text, so both must outlive it. GravarIni makes a
// new one for each call, which lets m_filhosPorPosicao start empty.
class Escritor
{
public:
    Escritor(const TMDFe &mdfe, TextoIni &ini)
        : m(mdfe)
        , t(ini)
    {}
    void Escreve();

private:
    void Ide();
    void Emit();
    void Rodo();
    void InfPag(int p, const TinfPagCollectionItem &pag);
    void Prop(const Tprop &prop);
    template <typename V> void Veiculo(const V &v);
    void Aereo();
    void Aquav();
    void Ferrov();
    void Descarga(int d, const TinfMunDescargaCollectionItem &mun);
    template <typename Doc> void Filhos(int d, Indice i, const Doc &doc);
    void ConfereFilhos(int d, Indice i, const std::vector<TextoIni::Secao> &filhos);
    void Seg();
    void Fechamento();

    const TMDFe &m;
    TextoIni &t;
    // The shared child sections of the document references, by position.
    QHash<QString, std::vector<TextoIni::Secao>> m_filhosPorPosicao;
};

void Escritor::Escreve()
{
    t.Abre(u"infMDFe"_s);
    t.Str(u"ID"_s, m.infMDFe.Id);
    t.Num(u"versao"_s, m.infMDFe.versao);
    Ide();
    Emit();
    // Just the group of the chosen modal is written; data left in the other modal members is
    // ignored. A value outside these four writes no modal section at all.
    switch (m.Ide.modal) {
    case TModalMDFe::moRodoviario: Rodo(); break;
    case TModalMDFe::moAereo: Aereo(); break;
    case TModalMDFe::moAquaviario: Aquav(); break;
    case TModalMDFe::moFerroviario: Ferrov(); break;
    }
    // Numbering starts at 1. This number becomes the first index field of the sections below the
    // municipality, which ties children to their DESC section.
    int d = 0;
    for (const auto &mun : m.infDoc.infMunDescarga)
        Descarga(++d, mun);
    Seg();
    Fechamento();
}

void Escritor::Ide()
{
    const TIde &i = m.Ide;
    t.Abre(u"ide"_s);
    t.Int(u"cUF"_s, i.cUF);
    t.Str(u"tpEmit"_s, TpEmitenteMDFeToStr(i.tpEmit));
    t.Str(u"mod"_s, i.modelo);
    t.Int(u"serie"_s, i.serie);
    t.Int(u"nMDF"_s, i.nMDF);
    t.Int(u"cMDF"_s, i.cMDF);
    t.Str(u"modal"_s, ModalMDFeToStr(i.modal));
    t.Str(u"dhEmi"_s, DataHora(i.dhEmi));
    t.Str(u"tpEmis"_s, TipoEmissaoToStr(i.tpEmis));
    t.Str(u"procEmi"_s, ProcessoEmissaoToStr(i.procEmi));
    t.Str(u"verProc"_s, i.verProc);
    t.Str(u"UFIni"_s, i.UFIni);
    t.Str(u"UFFim"_s, i.UFFim);
    t.Str(u"dhIniViagem"_s, DataHora(i.dhIniViagem));
    t.Str(u"tpTransp"_s, TransportadorMDFeToStr(i.tpTransp));
    t.Str(u"indCanalVerde"_s, IndicadorToStr(i.indCanalVerde));
    t.Str(u"indCarregaPosterior"_s, IndicadorToStr(i.indCarregaPosterior));
    int n = 0;
    for (const auto &c : i.infMunCarrega) {
        // Each pair is an item number and the width of its index field. The third municipality
        // gives {3, 3}: item 3 in a field of three digits, which can number up to 999 items.
        t.Abre(Secao(u"CARR"_s, {{++n, 3}}));
        t.Int(u"cMunCarrega"_s, c.cMunCarrega);
        t.Str(u"xMunCarrega"_s, c.xMunCarrega);
    }
    // The counter is shared by both lists, so it must go back to 0; otherwise two loading
    // municipalities would make the first PERC item number 3.
    n = 0;
    for (const auto &p : i.infPercurso) {
        t.Abre(Secao(u"PERC"_s, {{++n, 3}}));
        t.Str(u"UFPer"_s, p.UFPer);
    }
}

void Escritor::Emit()
{
    const Temit &e = m.emit_;
    // The address has no section of its own: its members are written flat into emit, after the
    // names.
    const TenderEmit &d = e.enderEmit;
    t.Abre(u"emit"_s);
    t.Str(u"CNPJ"_s, e.CNPJCPF);
    t.Str(u"IE"_s, e.IE);
    t.Str(u"xNome"_s, e.xNome);
    t.Str(u"xFant"_s, e.xFant);
    t.Str(u"xLgr"_s, d.xLgr);
    t.Str(u"nro"_s, d.nro);
    t.Str(u"xCpl"_s, d.xCpl);
    t.Str(u"xBairro"_s, d.xBairro);
    t.Int(u"cMun"_s, d.cMun);
    t.Str(u"xMun"_s, d.xMun);
    t.Int(u"CEP"_s, d.CEP);
    t.Str(u"UF"_s, d.UF);
    t.Str(u"fone"_s, d.fone);
    t.Str(u"email"_s, d.email);
}

// Opens no section, so the owner's keys join those of the vehicle whose section the caller has
// just opened.
void Escritor::Prop(const Tprop &prop)
{
    t.Str(u"CNPJCPF"_s, prop.CNPJCPF);
    t.Str(u"RNTRC"_s, prop.RNTRC);
    t.Str(u"xNome"_s, prop.xNome);
    t.Str(u"IE"_s, prop.IE);
    // The key differs from the member name because the vehicle section already has a UF key for
    // the vehicle itself.
    t.Str(u"UFProp"_s, prop.UF);
    t.Str(u"tpProp"_s, TpPropToStr(prop.tpProp));
}

// The members a tractor and a trailer share, up to the body type.
template <typename V> void Escritor::Veiculo(const V &v)
{
    // Works for both vehicle types because it only needs members of these names. The caller opens
    // the section first and adds tpRod, where there is one, and tpCar afterwards.
    t.Str(u"cInt"_s, v.cInt);
    t.Str(u"placa"_s, v.placa);
    t.Str(u"RENAVAM"_s, v.RENAVAM);
    t.Int(u"tara"_s, v.tara);
    t.Int(u"capKG"_s, v.capKG);
    t.Int(u"capM3"_s, v.capM3);
}

void Escritor::Rodo()
{
    const Trodo &r = m.rodo;
    const TinfANTT &a = r.infANTT;
    t.Abre(u"Rodo"_s);
    t.Str(u"codAgPorto"_s, r.codAgPorto);
    t.Abre(u"infANTT"_s);
    t.Str(u"RNTRC"_s, a.RNTRC);
    int n = 0;
    for (const auto &c : a.infCIOT) {
        t.Abre(Secao(u"infCIOT"_s, {{++n, 3}}));
        t.Str(u"CIOT"_s, c.CIOT);
        t.Str(u"CNPJCPF"_s, c.CNPJCPF);
    }
    // Opened even when there are no disp items, unlike the numbered sections below, which exist
    // only for items in the list.
    t.Abre(u"valePed"_s);
    t.Str(u"categCombVeic"_s, CategCombVeicToStr(a.valePed.categCombVeic));
    n = 0;
    for (const auto &d : a.valePed.disp) {
        t.Abre(Secao(u"disp"_s, {{++n, 3}}));
        t.Str(u"CNPJForn"_s, d.CNPJForn);
        t.Str(u"CNPJPg"_s, d.CNPJPg);
        t.Str(u"nCompra"_s, d.nCompra);
        t.Num(u"vValePed"_s, d.vValePed);
        t.Str(u"tpValePed"_s, TpValePedToStr(d.tpValePed));
    }
    n = 0;
    for (const auto &c : a.infContratante) {
        t.Abre(Secao(u"infContratante"_s, {{++n, 3}}));
        t.Str(u"CNPJCPF"_s, c.CNPJCPF);
        t.Str(u"idEstrangeiro"_s, c.idEstrangeiro);
        t.Str(u"xNome"_s, c.xNome);
        // The contract is written as a pair or not at all: a number "15" with a value of 0 leaves
        // out both keys, and so does a value without a number.
        if (!c.infContrato.NroContrato.isEmpty() && c.infContrato.vContratoGlobal != 0) {
            t.Str(u"NroContrato"_s, c.infContrato.NroContrato);
            t.Num(u"vContratoGlobal"_s, c.infContrato.vContratoGlobal);
        }
    }
    n = 0;
    // The payment number is passed on because the component, instalment and bank sections repeat
    // it as their first index.
    for (const auto &p : a.infPag)
        InfPag(++n, p);

    const TveicTracao &v = r.veicTracao;
    // The plate decides whether there is a tractor. Without one the drivers are left out as well,
    // since their loop sits inside this block, but trailers and seals are still written.
    if (!v.placa.isEmpty()) {
        t.Abre(u"veicTracao"_s);
        Veiculo(v);
        t.Str(u"tpRod"_s, TipoRodadoToStr(v.tpRod));
        t.Str(u"tpCar"_s, TipoCarroceriaToStr(v.tpCar));
        t.Str(u"UF"_s, v.UF);
        // Must come before the driver loop: once a moto section is open, these keys would land in
        // it.
        Prop(v.prop);
        n = 0;
        for (const auto &c : v.condutor) {
            t.Abre(Secao(u"moto"_s, {{++n, 3}}));
            t.Str(u"CPF"_s, c.CPF);
            t.Str(u"xNome"_s, c.xNome);
        }
    }
    n = 0;
    for (const auto &reb : r.veicReboque) {
        // The index field has two digits here, so the list can hold 99 trailers, not 999.
        t.Abre(Secao(u"reboque"_s, {{++n, 2}}));
        Veiculo(reb);
        t.Str(u"tpCar"_s, TipoCarroceriaToStr(reb.tpCar));
        t.Str(u"UF"_s, reb.UF);
        Prop(reb.prop);
    }
    n = 0;
    for (const auto &l : r.lacRodo) {
        t.Abre(Secao(u"lacRodo"_s, {{++n, 3}}));
        t.Str(u"nLacre"_s, l.nLacre);
    }
}

void Escritor::InfPag(int p, const TinfPagCollectionItem &pag)
{
    t.Abre(Secao(u"infPag"_s, {{p, 3}}));
    t.Str(u"xNome"_s, pag.xNome);
    t.Str(u"idEstrangeiro"_s, pag.idEstrangeiro);
    t.Str(u"CNPJCPF"_s, pag.CNPJCPF);
    t.Num(u"vContrato"_s, pag.vContrato);
    t.Str(u"indAltoDesemp"_s, IndAltoDesempToStr(pag.indAltoDesemp));
    t.Str(u"indPag"_s, IndPagToStr(pag.indPag));
    t.Num(u"vAdiant"_s, pag.vAdiant);
    t.Str(u"indAntecipaAdiant"_s, IndicadorToStr(pag.indAntecipaAdiant));
    t.Str(u"tpAntecip"_s, TpAntecipToStr(pag.tpAntecip));
    int c = 0;
    for (const auto &comp : pag.Comp) {
        // Two index fields keep components of different payments apart: the third component of
        // payment 2 gives {2, 3}, {3, 3}. The count c restarts for each payment because it is
        // local to this call.
        t.Abre(Secao(u"Comp"_s, {{p, 3}, {++c, 3}}));
        t.Str(u"tpComp"_s, TpCompToStr(comp.tpComp));
        t.Num(u"vComp"_s, comp.vComp);
        t.Str(u"xComp"_s, comp.xComp);
    }
    // Instalments are written only for ipPrazo. Any left in infPrazo under another indPag are
    // dropped without an error.
    if (pag.indPag == TIndPag::ipPrazo) {
        int n = 0;
        for (const auto &prazo : pag.infPrazo) {
            t.Abre(Secao(u"infPrazo"_s, {{p, 3}, {++n, 3}}));
            t.Int(u"nParcela"_s, prazo.nParcela);
            t.Str(u"dVenc"_s, Data(prazo.dVenc));
            t.Num(u"vParcela"_s, prazo.vParcela);
        }
    }
    // There is one bank section per payment, so it carries the payment number alone, and it is
    // opened even when its members are empty.
    t.Abre(Secao(u"infBanc"_s, {{p, 3}}));
    t.Str(u"PIX"_s, pag.infBanc.PIX);
    t.Str(u"CNPJIPEF"_s, pag.infBanc.CNPJIPEF);
    t.Str(u"codBanco"_s, pag.infBanc.codBanco);
    t.Str(u"codAgencia"_s, pag.infBanc.codAgencia);
}

void Escritor::Aereo()
{
    const Taereo &a = m.aereo;
    t.Abre(u"aereo"_s);
    t.Str(u"nac"_s, a.nac);
    t.Str(u"matr"_s, a.matr);
    t.Str(u"nVoo"_s, a.nVoo);
    t.Str(u"cAerEmb"_s, a.cAerEmb);
    t.Str(u"cAerDes"_s, a.cAerDes);
    t.Str(u"dVoo"_s, Data(a.dVoo));
}

void Escritor::Aquav()
{
    const Taquav &a = m.aquav;
    t.Abre(u"aquav"_s);
    t.Str(u"CNPJAgeNav"_s, a.CNPJAgeNav);
    t.Str(u"irin"_s, a.irin);
    t.Str(u"tpEmb"_s, a.tpEmb);
    t.Str(u"cEmbar"_s, a.cEmbar);
    t.Str(u"xEmbar"_s, a.xEmbar);
    // The key is shorter than the member name, so renaming one to match the other would change the
    // file format.
    t.Str(u"nViag"_s, a.nViagem);
    t.Str(u"cPrtEmb"_s, a.cPrtEmb);
    t.Str(u"cPrtDest"_s, a.cPrtDest);
    t.Str(u"prtTrans"_s, a.prtTrans);
    t.Str(u"tpNav"_s, TipoNavegacaoToStr(a.tpNav));
    t.Str(u"MMSI"_s, a.MMSI);
    int n = 0;
    for (const auto &i : a.infTermCarreg) {
        // One digit of index: terminals are limited to 9 in this list and in the unloading list
        // below, while the later lists use wider fields.
        t.Abre(Secao(u"infTermCarreg"_s, {{++n, 1}}));
        t.Str(u"cTermCarreg"_s, i.cTermCarreg);
        t.Str(u"xTermCarreg"_s, i.xTermCarreg);
    }
    n = 0;
    for (const auto &i : a.infTermDescarreg) {
        t.Abre(Secao(u"infTermDescarreg"_s, {{++n, 1}}));
        t.Str(u"cTermDescarreg"_s, i.cTermDescarreg);
        t.Str(u"xTermDescarreg"_s, i.xTermDescarreg);
    }
    n = 0;
    for (const auto &i : a.infEmbComb) {
        t.Abre(Secao(u"infEmbComb"_s, {{++n, 2}}));
        t.Str(u"cEmbComb"_s, i.cEmbComb);
        t.Str(u"xBalsa"_s, i.xBalsa);
    }
    n = 0;
    for (const auto &i : a.infUnidCargaVazia) {
        t.Abre(Secao(u"infUnidCargaVazia"_s, {{++n, 3}}));
        t.Str(u"idUnidCargaVazia"_s, i.idUnidCargaVazia);
        t.Str(u"tpUnidCargaVazia"_s, UnidCargaToStr(i.tpUnidCargaVazia));
    }
    n = 0;
    for (const auto &i : a.infUnidTranspVazia) {
        t.Abre(Secao(u"infUnidTranspVazia"_s, {{++n, 3}}));
        t.Str(u"idUnidTranspVazia"_s, i.idUnidTranspVazia);
        t.Str(u"tpUnidTranspVazia"_s, UnidTranspToStr(i.tpUnidTranspVazia));
    }
}

void Escritor::Ferrov()
{
    const Tferrov &f = m.ferrov;
    t.Abre(u"ferrov"_s);
    t.Str(u"xPref"_s, f.xPref);
    t.Str(u"dhTrem"_s, DataHora(f.dhTrem));
    t.Str(u"xOri"_s, f.xOri);
    t.Str(u"xDest"_s, f.xDest);
    // Written as the document holds it, not counted from f.vag, so the two can disagree.
    t.Int(u"qVag"_s, f.qVag);
    int n = 0;
    for (const auto &v : f.vag) {
        t.Abre(Secao(u"vag"_s, {{++n, 3}}));
        t.Str(u"serie"_s, v.serie);
        t.Int(u"nVag"_s, v.nVag);
        t.Int(u"nSeq"_s, v.nSeq);
        t.Num(u"TU"_s, v.TU);
        t.Num(u"pesoBC"_s, v.pesoBC);
        t.Num(u"pesoR"_s, v.pesoR);
        t.Str(u"tpVag"_s, v.tpVag);
    }
}

// The dangerous goods and transport units of one document reference.
template <typename Doc> void Escritor::Filhos(int d, Indice i, const Doc &doc)
{
    // Remembers how many sections exist, so that Desde can later pick out just the ones this
    // reference adds.
    const std::size_t inicioPeri = t.Quantidade();
    int k = 0;
    for (const auto &p : doc.peri) {
        t.Abre(Secao(u"peri"_s, {{d, 3}, i, {++k, 3}}));
        t.Str(u"nONU"_s, p.nONU);
        t.Str(u"xNomeAE"_s, p.xNomeAE);
        t.Str(u"xClaRisco"_s, p.xClaRisco);
        t.Str(u"grEmb"_s, p.grEmb);
        t.Str(u"qTotProd"_s, p.qTotProd);
        t.Str(u"qVolTipo"_s, p.qVolTipo);
    }
    // Taken before the CT-e sections below are opened. Those exist for CT-e only, and including
    // them would make a CT-e differ from an NF-e at the same position even when their shared
    // children are equal.
    std::vector<TextoIni::Secao> filhos = t.Desde(inicioPeri);
    // Decided at compile time: for the other document types this block is not instantiated, so
    // they need not have the members it reads.
    if constexpr (std::is_same_v<Doc, TinfCTeCollectionItem>) {
        k = 0;
        for (const auto &nfe : doc.infNFePrestParcial) {
            t.Abre(Secao(u"infNFePrestParcial"_s, {{d, 3}, i, {++k, 3}}));
            t.Str(u"chNFe"_s, nfe.chNFe);
        }
        // Opened for every CT-e, even with both quantities at 0. It has no item number of its own
        // because a reference has just one.
        t.Abre(Secao(u"infEntregaParcial"_s, {{d, 3}, i}));
        t.Num(u"qtdTotal"_s, doc.infEntregaParcial.qtdTotal);
        t.Num(u"qtdParcial"_s, doc.infEntregaParcial.qtdParcial);
    }
    // A second mark, past the CT-e sections, so that the transport units can be added to filhos
    // without them.
    const std::size_t inicioUnidades = t.Quantidade();
    int u = 0;
    for (const auto &unid : doc.infUnidTransp) {
        // Kept as a value because the seals and cargo units below repeat it in their names;
        // incrementing u again there would break the link to the parent.
        const Indice iu{++u, 3};
        t.Abre(Secao(u"infUnidTransp"_s, {{d, 3}, i, iu}));
        t.Str(u"idUnidTransp"_s, unid.idUnidTransp);
        t.Num(u"qtdRat"_s, unid.qtdRat);
        t.Str(u"tpUnidTransp"_s, UnidTranspToStr(unid.tpUnidTransp));
        int s = 0;
        for (const auto &l : unid.lacUnidTransp) {
            t.Abre(Secao(u"lacUnidTransp"_s, {{d, 3}, i, iu, {++s, 3}}));
            t.Str(u"nLacre"_s, l.nLacre);
        }
        int c = 0;
        for (const auto &carga : unid.infUnidCarga) {
            const Indice ic{++c, 3};
            t.Abre(Secao(u"infUnidCarga"_s, {{d, 3}, i, iu, ic}));
            t.Str(u"idUnidCarga"_s, carga.idUnidCarga);
            t.Num(u"qtdRat"_s, carga.qtdRat);
            t.Str(u"tpUnidCarga"_s, UnidCargaToStr(carga.tpUnidCarga));
            // The counter can be reused because the transport unit's seals are finished. It
            // restarts for each cargo unit, whose number ic is part of the seal's section name.
            s = 0;
            for (const auto &l : carga.lacUnidCarga) {
                t.Abre(Secao(u"lacUnidCarga"_s, {{d, 3}, i, iu, ic, {++s, 3}}));
                t.Str(u"nLacre"_s, l.nLacre);
            }
        }
    }
    // Moves from the temporary copies that Desde returns; the sections held by t keep their lines
    // for Texto.
    for (TextoIni::Secao &s : t.Desde(inicioUnidades))
        filhos.push_back(std::move(s));
    ConfereFilhos(d, i, filhos);
}

// References at one position share their child sections in the INI, so a reader gives each
// of them all of those sections: their lists must be the same, empty ones included.
void Escritor::ConfereFilhos(int d, Indice i, const std::vector<TextoIni::Secao> &filhos)
{
    // The separator keeps positions apart: municipality 1 with document 12 is "1/12", municipality
    // 11 with document 2 is "11/2". Without it both would be "112".
    const QString posicao = u"%1/%2"_s.arg(d).arg(i.first);
    // Looks the entry up instead of asking for a default value, because an empty list is a real
    // entry: it means that a reference without children has already taken this position.
    const auto anterior = m_filhosPorPosicao.constFind(posicao);
    if (anterior == m_filhosPorPosicao.cend()) {
        // The first reference at a position sets the list. Later ones are compared with it and not
        // stored, which is enough because equality with the first makes them equal to one another.
        m_filhosPorPosicao.insert(posicao, filhos);
        return;
    }
    const std::vector<TextoIni::Secao> &outros = *anterior;
    // Runs to the longer list so that a missing section counts as a difference. With one peri
    // stored and none now, k = 0 is past the end of filhos and the stored name is reported. Texto
    // alone would not notice this, as that name was opened only once.
    for (std::size_t k = 0; k < std::max(outros.size(), filhos.size()); ++k) {
        if (k >= filhos.size())
            throw TextoIni::ItensDiferentes(outros[k].nome);
        // The length test must come first, as it keeps outros[k] within range. Names are compared
        // too, so a peri section facing a transport unit at the same k is a conflict.
        if (k >= outros.size() || !(outros[k] == filhos[k]))
            throw TextoIni::ItensDiferentes(filhos[k].nome);
    }
}

void Escritor::Descarga(int d, const TinfMunDescargaCollectionItem &mun)
{
    t.Abre(Secao(u"DESC"_s, {{d, 3}}));
    t.Int(u"cMunDescarga"_s, mun.cMunDescarga);
    t.Str(u"xMunDescarga"_s, mun.xMunDescarga);
    int i = 0;
    for (const auto &cte : mun.infCTe) {
        // The index comes from IndiceDocumento, not from the three digit field used elsewhere,
        // because a municipality may hold more than 999 references.
        const Indice ii = IndiceDocumento(++i);
        t.Abre(Secao(u"infCTe"_s, {{d, 3}, ii}));
        t.Str(u"chCTe"_s, cte.chCTe);
        t.Str(u"SegCodBarra"_s, cte.SegCodBarra);
        t.Str(u"indReentrega"_s, cte.indReentrega);
        t.Str(u"indPrestacaoParcial"_s, IndicadorExToStr(cte.indPrestacaoParcial));
        // Called after the reference's own keys, since Filhos opens further sections and later
        // keys would end up in those.
        Filhos(d, ii, cte);
    }
    // Each kind of document counts from 1 again. The first CT-e and the first NF-e therefore share
    // position 1, which is the case ConfereFilhos checks.
    i = 0;
    for (const auto &nfe : mun.infNFe) {
        const Indice ii = IndiceDocumento(++i);
        t.Abre(Secao(u"infNFe"_s, {{d, 3}, ii}));
        t.Str(u"chNFe"_s, nfe.chNFe);
        t.Str(u"SegCodBarra"_s, nfe.SegCodBarra);
        t.Str(u"indReentrega"_s, nfe.indReentrega);
        Filhos(d, ii, nfe);
    }
    i = 0;
    for (const auto &mdfe : mun.infMDFeTransp) {
        const Indice ii = IndiceDocumento(++i);
        t.Abre(Secao(u"infMDFeTransp"_s, {{d, 3}, ii}));
        t.Str(u"chMDFe"_s, mdfe.chMDFe);
        t.Str(u"indReentrega"_s, mdfe.indReentrega);
        Filhos(d, ii, mdfe);
    }
}

void Escritor::Seg()
{
    int g = 0;
    for (const auto &s : m.seg) {
        t.Abre(Secao(u"seg"_s, {{++g, 3}}));
        t.Str(u"respSeg"_s, RspSegMDFeToStr(s.respSeg));
        t.Str(u"CNPJCPF"_s, s.CNPJCPF);
        t.Str(u"xSeg"_s, s.xSeg);
        t.Str(u"CNPJ"_s, s.CNPJ);
        t.Str(u"nApol"_s, s.nApol);
        // Declared inside the loop so that endorsement numbers restart for each insurance; g in
        // the section name keeps them apart.
        int n = 0;
        for (const auto &a : s.aver) {
            t.Abre(Secao(u"aver"_s, {{g, 3}, {++n, 3}}));
            t.Str(u"nAver"_s, a.nAver);
        }
    }
}

void Escritor::Fechamento()
{
    const TprodPred &p = m.prodPred;
    t.Abre(u"prodPred"_s);
    t.Str(u"tpCarga"_s, CargaToStr(p.tpCarga));
    t.Str(u"xProd"_s, p.xProd);
    t.Str(u"cEAN"_s, p.cEAN);
    t.Str(u"NCM"_s, p.NCM);
    // Both places have the same keys, so one loop writes them. The pairs hold addresses to avoid
    // copying the places, and both members must be of one type for the list to compile.
    for (const auto &[nome, local] : {std::pair{u"infLocalCarrega"_s, &p.infLocalCarrega},
                                      std::pair{u"infLocalDescarrega"_s, &p.infLocalDescarrega}}) {
        t.Abre(nome);
        t.Int(u"CEP"_s, local->CEP);
        t.Num(u"latitude"_s, local->latitude);
        t.Num(u"longitude"_s, local->longitude);
    }
    const Ttot &tot = m.tot;
    t.Abre(u"tot"_s);
    // The totals are written as stored and are not checked against the references written by
    // Descarga.
    t.Int(u"qCTe"_s, tot.qCTe);
    t.Int(u"qNFe"_s, tot.qNFe);
    t.Int(u"qMDFe"_s, tot.qMDFe);
    t.Num(u"vCarga"_s, tot.vCarga);
    t.Num(u"qCarga"_s, tot.qCarga);
    t.Str(u"cUnid"_s, UnidMedToStr(tot.cUnid));
    int n = 0;
    for (const auto &l : m.lacres) {
        t.Abre(Secao(u"lacres"_s, {{++n, 3}}));
        t.Str(u"nLacre"_s, l.nLacre);
    }
    n = 0;
    for (const auto &a : m.autXML) {
        t.Abre(Secao(u"autXML"_s, {{++n, 2}}));
        t.Str(u"CNPJCPF"_s, a.CNPJCPF);
    }
    t.Abre(u"infAdic"_s);
    t.Str(u"infAdFisco"_s, m.infAdic.infAdFisco);
    t.Str(u"infCpl"_s, m.infAdic.infCpl);
    t.Abre(u"infRespTec"_s);
    t.Str(u"CNPJ"_s, m.infRespTec.CNPJ);
    t.Str(u"xContato"_s, m.infRespTec.xContato);
    t.Str(u"email"_s, m.infRespTec.email);
    t.Str(u"fone"_s, m.infRespTec.fone);

    const TProcDFe &proc = m.procMDFe;
    // Opened whether or not a protocol has been filled in, so the presence of this section does
    // not show that the document has one.
    t.Abre(u"procMDFe"_s);
    t.Str(u"tpAmb"_s, TipoAmbienteToStr(proc.tpAmb));
    t.Str(u"verAplic"_s, proc.verAplic);
    t.Str(u"chMDFe"_s, proc.chDFe);
    t.Str(u"dhRecbto"_s, DataHora(proc.dhRecbto));
    t.Str(u"nProt"_s, proc.nProt);
    t.Str(u"digVal"_s, proc.digVal);
    t.Int(u"cStat"_s, proc.cStat);
    t.Str(u"xMotivo"_s, proc.xMotivo);
}

} // namespace

QString TMDFeIniWriter::GravarIni() const
{
    // The null test must stay first because the second one reads through the pointer. A missing
    // document and an invalid key give the same message, and both stop before any section is
    // built.
    if (!m_mdfe || !ValidarChaveDFe(m_mdfe->infMDFe.Id))
        throw EROZaZEDoException(u"MDFe Inconsistente para gerar INI. Chave Inválida."_s);
    TextoIni texto;
    Escritor(*m_mdfe, texto).Escreve();
    return texto.Texto();
}
