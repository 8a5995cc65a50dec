/*
 * Turns INI text, or the file an argument names, into the members of an MDF-e document. LerIni
 * resolves the text, parses it, wraps it in a Leitor for typed reads and lets a Preenchedor walk
 * the document group by group. The identification group and the emitter come first, because the
 * state code and the choice of transport group depend on them. Repeated groups are numbered
 * sections read from 1 upwards until a key is absent or holds the end mark, so numbering must have
 * no gaps. Nothing is rolled back when a conversion throws halfway.
 */
#include "documento/ROZaZEDo.IniReader.h"

#include "ZORoConversao.h"
#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.Ini.h"
#include "ini/IniFile.h"
#include "util/FiltroTexto.h"
#include "util/TextoArquivo.h"
#include "zcnConversao.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace IniMDFe;

namespace {

// Serves two ends at once: it is the default handed to reads of an end key, so an absent key
// yields it, and it is the mark an INI may write itself to close a list. Both cases stop a repeat
// through the same comparison.
const QString kFim = u"FIM"_s;

// Typed reads of one INI, every text through the escapes of the writer.
class Leitor
{
public:
    // Keeps a reference only, so the IniFile has to live as long as this object.
    explicit Leitor(const IniFile &ini)
        : m_ini(ini)
    {}

    bool Existe(const QString &secao) const { return m_ini.SectionExists(secao); }
    QString Str(const QString &secao, const QString &chave, const QString &padrao = {}) const
    {
        // Unescaping happens after the lookup, so callers compare and store the original text,
        // line breaks included.
        return Desescapa(m_ini.ReadString(secao, chave, padrao));
    }
    int Int(const QString &secao, const QString &chave, int padrao = 0) const
    {
        return m_ini.ReadInteger(secao, chave, padrao);
    }
    double Num(const QString &secao, const QString &chave, const QString &padrao = {}) const
    {
        return LerNumeroFlexivel(Str(secao, chave, padrao));
    }
    // The "0" default makes an absent key read as no date instead of an unreadable one.
    TDateTime Data(const QString &secao, const QString &chave) const { return LerData(Str(secao, chave, u"0"_s)); }
    // The MDF-e codes: an unknown code gives the table's first value.
    template <typename T>
    T Codigo(const QString &secao, const QString &chave, const QString &padrao,
             T (*conversor)(bool &, const QString &)) const
    {
        // The flag is required by the converter's signature and deliberately dropped here.
        // Converters called directly with just the text have no such flag and do not pass through
        // this method.
        bool ok = false;
        return conversor(ok, Str(secao, chave, padrao));
    }

private:
    const IniFile &m_ini;
};

// Calls ler(index) for 1, 2, ... up to the width's last index, while ler
// returns true.
template <typename Ler> void Repete(int largura, Ler ler)
{
    // The bound comes from the field width: 9 calls for width 1, 99 for width 2, 999 for width 3.
    // It also keeps Secao from throwing, as no larger position is ever asked for.
    for (int n = 1; n <= MaximoIndice(largura); ++n)
        if (!ler(n))
            return;
}

// Reads the repeat of one prefix and width into the collection by its end key.
template <typename Lista, typename Preenche>
void LerRepeticao(const Leitor &l, const QString &prefixo, int largura, const QString &chaveFim, Lista &lista,
                  Preenche preenche)
{
    // The end key is tested before New(), so the closing step leaves no empty item in the
    // collection. With moto001 and moto003 present but no moto002, only moto001 is read.
    Repete(largura, [&](int n) {
        const QString sec = Secao(prefixo, {{n, largura}});
        if (l.Str(sec, chaveFim, kFim) == kFim)
            return false;
        preenche(sec, lista.New());
        return true;
    });
}

// Fills one document from one INI. It holds references to the reads, the document and the caller's
// settings, and is meant to live for a single call of Le(). The group methods write straight into
// the document, and each transport group method is reached only through the modal chosen in Le().
class Preenchedor
{
public:
    Preenchedor(const Leitor &ini, TMDFe &mdfe, const TMDFeIniReader &leitor)
        : l(ini)
        , m(mdfe)
        , r(leitor)
    {}
    void Le();

private:
    void Ide();
    void Emit();
    void Rodo();
    void InfPag(int p, TinfPagCollectionItem &pag);
    void Prop(const QString &secao, Tprop &prop, const QString &padraoIE);
    template <typename V> void Veiculo(const QString &secao, V &v);
    void Aereo();
    void Aquav();
    void Ferrov();
    void Descarga();
    template <typename Doc> void Filhos(int d, Indice i, Doc &doc);
    void UnidTransp(int d, Indice i, TinfUnidTranspCTeCollection &unidades);
    void Seg();
    void Fechamento();

    const Leitor &l;
    TMDFe &m;
    const TMDFeIniReader &r;
};

void Preenchedor::Le()
{
    // The default is a code text, not a number, because Num parses whatever text it receives; the
    // caller's version thus takes the same path as a value from the INI.
    m.infMDFe.versao = l.Num(u"infMDFe"_s, u"versao"_s, VersaoMDFeToStr(r.VersaoDF));
    Ide();
    Emit();
    // The default state code is derived from the emitter's UF, so Emit() must have run. A negative
    // result means no code was found for that UF and becomes 0; an explicit cUF in the INI wins
    // over both.
    const int uf = SiglaUFToCodigoIBGE(m.emit_.enderEmit.UF);
    m.Ide.cUF = l.Int(u"ide"_s, u"cUF"_s, uf < 0 ? 0 : uf);
    // Only the group of the chosen modal is read. Sections of another modal may be present in the
    // INI and are ignored, and Ide() must have set the modal before this point.
    switch (m.Ide.modal) {
    case TModalMDFe::moRodoviario: Rodo(); break;
    case TModalMDFe::moAereo: Aereo(); break;
    case TModalMDFe::moAquaviario: Aquav(); break;
    case TModalMDFe::moFerroviario: Ferrov(); break;
    }
    Descarga();
    Seg();
    Fechamento();
}

void Preenchedor::Ide()
{
    const QString s = u"ide"_s;
    TIde &i = m.Ide;
    i.tpEmit = l.Codigo(s, u"tpEmit"_s, u"1"_s, StrToTpEmitenteMDFe);
    i.modelo = l.Str(s, u"mod"_s, u"58"_s);
    i.serie = l.Int(s, u"serie"_s, 1);
    i.nMDF = l.Int(s, u"nMDF"_s);
    i.cMDF = l.Int(s, u"cMDF"_s);
    i.modal = l.Codigo(s, u"modal"_s, u"1"_s, StrToModalMDFe);
    i.dhEmi = l.Data(s, u"dhEmi"_s);
    // The caller's emission type steps in when the key is absent, passed as decimal text so that
    // it goes through the same conversion as a value from the INI.
    i.tpEmis = StrToTipoEmissao(l.Str(s, u"tpEmis"_s, QString::number(r.tpEmis)));
    i.procEmi = StrToProcessoEmissao(l.Str(s, u"procEmi"_s, u"0"_s));
    i.verProc = l.Str(s, u"verProc"_s, u"ROZaZEDo"_s);
    i.UFIni = l.Str(s, u"UFIni"_s);
    i.UFFim = l.Str(s, u"UFFim"_s);
    i.dhIniViagem = l.Data(s, u"dhIniViagem"_s);
    i.tpTransp = l.Codigo(s, u"tpTransp"_s, u"1"_s, StrToTransportadorMDFe);
    i.indCanalVerde = StrToIndicador(l.Str(s, u"indCanalVerde"_s, u"0"_s));
    i.indCarregaPosterior = StrToIndicador(l.Str(s, u"indCarregaPosterior"_s, u"0"_s));

    // Loading municipalities, CARR001 onwards. Here an empty name closes the list just like the
    // end mark does, so a section that has only a code adds nothing and hides the ones after it.
    Repete(3, [&](int n) {
        const QString sec = Secao(u"CARR"_s, {{n, 3}});
        const QString nome = l.Str(sec, u"xMunCarrega"_s, kFim);
        if (nome == kFim || nome.isEmpty())
            return false;
        auto &c = i.infMunCarrega.New();
        c.cMunCarrega = l.Int(sec, u"cMunCarrega"_s);
        c.xMunCarrega = nome;
        return true;
    });
    Repete(3, [&](int n) {
        // A route state has a single member, so the value tested for the end is also the one
        // stored, without a second lookup.
        const QString uf = l.Str(Secao(u"PERC"_s, {{n, 3}}), u"UFPer"_s, kFim);
        if (uf == kFim || uf.isEmpty())
            return false;
        i.infPercurso.New().UFPer = uf;
        return true;
    });
}

void Preenchedor::Emit()
{
    const QString s = u"emit"_s;
    Temit &e = m.emit_;
    TenderEmit &d = e.enderEmit;
    // The emitter's document may stand under either key; CNPJCPF is preferred and CNPJ supplies
    // the default when it is absent.
    e.CNPJCPF = l.Str(s, u"CNPJCPF"_s, l.Str(s, u"CNPJ"_s));
    e.IE = l.Str(s, u"IE"_s);
    e.xNome = l.Str(s, u"xNome"_s);
    e.xFant = l.Str(s, u"xFant"_s);
    d.xLgr = l.Str(s, u"xLgr"_s);
    d.nro = l.Str(s, u"nro"_s);
    d.xCpl = l.Str(s, u"xCpl"_s);
    d.xBairro = l.Str(s, u"xBairro"_s);
    d.cMun = l.Int(s, u"cMun"_s);
    d.xMun = l.Str(s, u"xMun"_s);
    d.CEP = l.Int(s, u"CEP"_s);
    d.UF = l.Str(s, u"UF"_s);
    d.fone = l.Str(s, u"fone"_s);
    d.email = l.Str(s, u"email"_s);
}

// Reads the owner of a vehicle from the vehicle's own section. The owner's state therefore has the
// separate key UFProp, since UF there belongs to the vehicle. The caller picks the default for IE,
// which differs between tractor and trailer.
void Preenchedor::Prop(const QString &s, Tprop &prop, const QString &padraoIE)
{
    prop.CNPJCPF = l.Str(s, u"CNPJCPF"_s);
    prop.RNTRC = l.Str(s, u"RNTRC"_s);
    prop.xNome = l.Str(s, u"xNome"_s);
    prop.IE = l.Str(s, u"IE"_s, padraoIE);
    prop.UF = l.Str(s, u"UFProp"_s);
    prop.tpProp = StrToTpProp(l.Str(s, u"tpProp"_s, u"0"_s));
}

// The members a tractor and a trailer share, up to the body type.
template <typename V> void Preenchedor::Veiculo(const QString &s, V &v)
{
    v.cInt = l.Str(s, u"cInt"_s);
    v.placa = l.Str(s, u"placa"_s);
    v.RENAVAM = l.Str(s, u"RENAVAM"_s);
    v.tara = l.Int(s, u"tara"_s);
    v.capKG = l.Int(s, u"capKG"_s);
    v.capM3 = l.Int(s, u"capM3"_s);
}

// Reads the road transport groups: the ANTT data with its payments, then the tractor with owner
// and drivers, then trailers and seals. Each list closes on its own key, so a missing list does
// not affect the next one.
void Preenchedor::Rodo()
{
    Trodo &rodo = m.rodo;
    TinfANTT &a = rodo.infANTT;
    rodo.codAgPorto = l.Str(u"Rodo"_s, u"codAgPorto"_s);
    a.RNTRC = l.Str(u"infANTT"_s, u"RNTRC"_s);
    LerRepeticao(l, u"infCIOT"_s, 3, u"CNPJCPF"_s, a.infCIOT, [this](const QString &sec, auto &c) {
        c.CIOT = l.Str(sec, u"CIOT"_s);
        c.CNPJCPF = l.Str(sec, u"CNPJCPF"_s);
    });
    a.valePed.categCombVeic = l.Codigo(u"valePed"_s, u"categCombVeic"_s, {}, StrToCategCombVeic);
    // The toll voucher section has two accepted names, chosen anew for each position: disp001 if
    // that section exists, otherwise valePed001. This needs the name resolved before the end test,
    // which is why LerRepeticao is not used.
    Repete(3, [&](int n) {
        QString sec = Secao(u"disp"_s, {{n, 3}});
        if (!l.Existe(sec))
            sec = Secao(u"valePed"_s, {{n, 3}});
        if (l.Str(sec, u"CNPJForn"_s, kFim) == kFim)
            return false;
        auto &d = a.valePed.disp.New();
        d.CNPJForn = l.Str(sec, u"CNPJForn"_s);
        d.CNPJPg = l.Str(sec, u"CNPJPg"_s);
        d.nCompra = l.Str(sec, u"nCompra"_s);
        d.vValePed = l.Num(sec, u"vValePed"_s);
        d.tpValePed = l.Codigo(sec, u"tpValePed"_s, {}, StrToTpValePed);
        return true;
    });
    // A contracting party or payer is identified by CNPJCPF or, if that key is absent, by
    // idEstrangeiro. The list ends only when neither gives a value, or when the one found is the
    // end mark.
    const auto fimContratante = [this](const QString &sec) {
        return l.Str(sec, u"CNPJCPF"_s, l.Str(sec, u"idEstrangeiro"_s, kFim)) == kFim;
    };
    Repete(3, [&](int n) {
        const QString sec = Secao(u"infContratante"_s, {{n, 3}});
        if (fimContratante(sec))
            return false;
        auto &c = a.infContratante.New();
        c.CNPJCPF = l.Str(sec, u"CNPJCPF"_s);
        c.idEstrangeiro = l.Str(sec, u"idEstrangeiro"_s);
        c.xNome = l.Str(sec, u"xNome"_s);
        c.infContrato.NroContrato = l.Str(sec, u"NroContrato"_s);
        c.infContrato.vContratoGlobal = l.Num(sec, u"vContratoGlobal"_s);
        return true;
    });
    // Payments are looked at only if infPag001 exists as a section; after that they use the same
    // end test as the contracting parties.
    if (l.Existe(Secao(u"infPag"_s, {{1, 3}}))) {
        Repete(3, [&](int p) {
            if (fimContratante(Secao(u"infPag"_s, {{p, 3}})))
                return false;
            InfPag(p, a.infPag.New());
            return true;
        });
    }

    TveicTracao &v = rodo.veicTracao;
    const QString s = u"veicTracao"_s;
    // Without a plate the tractor members keep what the document already held.
    if (!l.Str(s, u"placa"_s).isEmpty()) {
        Veiculo(s, v);
        v.tpRod = StrToTipoRodado(l.Str(s, u"tpRod"_s, u"01"_s));
        v.tpCar = StrToTipoCarroceria(l.Str(s, u"tpCar"_s, u"00"_s));
        v.UF = l.Str(s, u"UF"_s);
    }
    // The owner is checked apart from the plate, so it is read even when the tractor itself was
    // skipped. The tractor's owner gets "ISENTO" for an absent IE, a trailer's owner gets empty
    // text.
    if (!l.Str(s, u"CNPJCPF"_s).isEmpty())
        Prop(s, v.prop, u"ISENTO"_s);
    LerRepeticao(l, u"moto"_s, 3, u"xNome"_s, v.condutor, [this](const QString &sec, auto &c) {
        c.xNome = l.Str(sec, u"xNome"_s);
        c.CPF = l.Str(sec, u"CPF"_s);
    });
    // Trailers use a two-digit field, so the first section is reboque01, not reboque001.
    LerRepeticao(l, u"reboque"_s, 2, u"placa"_s, rodo.veicReboque, [this](const QString &sec, auto &reb) {
        Veiculo(sec, reb);
        reb.tpCar = StrToTipoCarroceria(l.Str(sec, u"tpCar"_s, u"00"_s));
        reb.UF = l.Str(sec, u"UF"_s);
        if (!l.Str(sec, u"CNPJCPF"_s).isEmpty())
            Prop(sec, reb.prop, {});
    });
    LerRepeticao(l, u"lacRodo"_s, 3, u"nLacre"_s, rodo.lacRodo,
                 [this](const QString &sec, auto &lacre) { lacre.nLacre = l.Str(sec, u"nLacre"_s); });
}

// Reads payment p into an item the caller has already added. Its child sections begin with the
// same position p, which ties components, instalments and bank data to their payment.
void Preenchedor::InfPag(int p, TinfPagCollectionItem &pag)
{
    const QString s = Secao(u"infPag"_s, {{p, 3}});
    pag.xNome = l.Str(s, u"xNome"_s);
    pag.idEstrangeiro = l.Str(s, u"idEstrangeiro"_s);
    // The foreign identifier takes precedence: when it is filled, CNPJCPF is not read even if the
    // section has one.
    if (pag.idEstrangeiro.isEmpty())
        pag.CNPJCPF = l.Str(s, u"CNPJCPF"_s);
    pag.vContrato = l.Num(s, u"vContrato"_s);
    pag.indAltoDesemp = l.Codigo(s, u"indAltoDesemp"_s, {}, StrToIndAltoDesemp);
    pag.indPag = l.Codigo(s, u"indPag"_s, u"0"_s, StrToIndPag);
    pag.vAdiant = l.Num(s, u"vAdiant"_s);
    pag.indAntecipaAdiant = StrToIndicador(l.Str(s, u"indAntecipaAdiant"_s, u"0"_s));
    pag.tpAntecip = l.Codigo(s, u"tpAntecip"_s, {}, StrToTpAntecip);
    Repete(3, [&](int c) {
        // Payment position first, component second: the second component of payment 1 is in
        // Comp001002. Counting restarts at 1 for each payment.
        const QString sec = Secao(u"Comp"_s, {{p, 3}, {c, 3}});
        if (l.Str(sec, u"vComp"_s, kFim) == kFim)
            return false;
        auto &comp = pag.Comp.New();
        comp.tpComp = l.Codigo(sec, u"tpComp"_s, u"01"_s, StrToTpComp);
        comp.vComp = l.Num(sec, u"vComp"_s);
        comp.xComp = l.Str(sec, u"xComp"_s);
        return true;
    });
    // Instalments are read only for payment in instalments. With indPag absent its default "0" is
    // converted first, and the outcome of that decides here.
    if (pag.indPag == TIndPag::ipPrazo) {
        Repete(3, [&](int n) {
            const QString sec = Secao(u"infPrazo"_s, {{p, 3}, {n, 3}});
            if (l.Str(sec, u"vParcela"_s, kFim) == kFim)
                return false;
            auto &prazo = pag.infPrazo.New();
            // An absent nParcela gives 1 for every instalment; the position n in the section name
            // is not used as the number.
            prazo.nParcela = l.Int(sec, u"nParcela"_s, 1);
            prazo.dVenc = l.Data(sec, u"dVenc"_s);
            prazo.vParcela = l.Num(sec, u"vParcela"_s);
            return true;
        });
    }
    const QString banc = Secao(u"infBanc"_s, {{p, 3}});
    if (l.Existe(banc)) {
        // The three ways to receive are exclusive and tried in order: PIX, then CNPJIPEF, then
        // bank and branch. A filled PIX means the other keys are never looked at, so the document
        // receives one form at most from this section.
        pag.infBanc.PIX = l.Str(banc, u"PIX"_s);
        if (pag.infBanc.PIX.isEmpty())
            pag.infBanc.CNPJIPEF = l.Str(banc, u"CNPJIPEF"_s);
        if (pag.infBanc.PIX.isEmpty() && pag.infBanc.CNPJIPEF.isEmpty()) {
            pag.infBanc.codBanco = l.Str(banc, u"codBanco"_s);
            pag.infBanc.codAgencia = l.Str(banc, u"codAgencia"_s);
        }
    }
}

// An empty nac means there is no air group. It is assigned before the test, so an earlier nac in
// the document is cleared while the other members stay as they were.
void Preenchedor::Aereo()
{
    const QString s = u"aereo"_s;
    Taereo &a = m.aereo;
    a.nac = l.Str(s, u"nac"_s);
    if (a.nac.isEmpty())
        return;
    a.matr = l.Str(s, u"matr"_s);
    a.nVoo = l.Str(s, u"nVoo"_s);
    a.cAerEmb = l.Str(s, u"cAerEmb"_s);
    a.cAerDes = l.Str(s, u"cAerDes"_s);
    a.dVoo = l.Data(s, u"dVoo"_s);
}

void Preenchedor::Aquav()
{
    const QString s = u"aquav"_s;
    Taquav &a = m.aquav;
    a.CNPJAgeNav = l.Str(s, u"CNPJAgeNav"_s);
    a.irin = l.Str(s, u"irin"_s);
    // Either identifier is enough to accept the waterway group. Only when both are empty are the
    // remaining members and all its lists left out.
    if (a.CNPJAgeNav.isEmpty() && a.irin.isEmpty())
        return;
    a.tpEmb = l.Str(s, u"tpEmb"_s);
    a.cEmbar = l.Str(s, u"cEmbar"_s);
    a.xEmbar = l.Str(s, u"xEmbar"_s);
    // The member and the INI key differ here: the key is nViag.
    a.nViagem = l.Str(s, u"nViag"_s);
    a.cPrtEmb = l.Str(s, u"cPrtEmb"_s);
    a.cPrtDest = l.Str(s, u"cPrtDest"_s);
    a.MMSI = l.Str(s, u"MMSI"_s);
    a.prtTrans = l.Str(s, u"prtTrans"_s);
    a.tpNav = StrToTipoNavegacao(l.Str(s, u"tpNav"_s, u"0"_s));
    // Terminals have a one-digit field, so at most nine are read, infTermCarreg1 to
    // infTermCarreg9. The lists below use wider fields, and each width must match the one used
    // when the section was written.
    LerRepeticao(l, u"infTermCarreg"_s, 1, u"cTermCarreg"_s, a.infTermCarreg, [this](const QString &sec, auto &i) {
        i.cTermCarreg = l.Str(sec, u"cTermCarreg"_s);
        i.xTermCarreg = l.Str(sec, u"xTermCarreg"_s);
    });
    LerRepeticao(l, u"infTermDescarreg"_s, 1, u"cTermDescarreg"_s, a.infTermDescarreg,
                 [this](const QString &sec, auto &i) {
                     i.cTermDescarreg = l.Str(sec, u"cTermDescarreg"_s);
                     i.xTermDescarreg = l.Str(sec, u"xTermDescarreg"_s);
                 });
    LerRepeticao(l, u"infEmbComb"_s, 2, u"cEmbComb"_s, a.infEmbComb, [this](const QString &sec, auto &i) {
        i.cEmbComb = l.Str(sec, u"cEmbComb"_s);
        i.xBalsa = l.Str(sec, u"xBalsa"_s);
    });
    LerRepeticao(l, u"infUnidCargaVazia"_s, 3, u"idUnidCargaVazia"_s, a.infUnidCargaVazia,
                 [this](const QString &sec, auto &i) {
                     i.idUnidCargaVazia = l.Str(sec, u"idUnidCargaVazia"_s);
                     i.tpUnidCargaVazia = StrToUnidCarga(l.Str(sec, u"tpUnidCargaVazia"_s, u"1"_s));
                 });
    LerRepeticao(l, u"infUnidTranspVazia"_s, 3, u"idUnidTranspVazia"_s, a.infUnidTranspVazia,
                 [this](const QString &sec, auto &i) {
                     i.idUnidTranspVazia = l.Str(sec, u"idUnidTranspVazia"_s);
                     i.tpUnidTranspVazia = StrToUnidTransp(l.Str(sec, u"tpUnidTranspVazia"_s, u"1"_s));
                 });
}

// Reads the rail group: train data, then wagons vag001 onwards. An empty xPref ends it before
// either, so wagons without a train prefix are not read.
void Preenchedor::Ferrov()
{
    const QString s = u"ferrov"_s;
    Tferrov &f = m.ferrov;
    f.xPref = l.Str(s, u"xPref"_s);
    if (f.xPref.isEmpty())
        return;
    f.dhTrem = l.Data(s, u"dhTrem"_s);
    f.xOri = l.Str(s, u"xOri"_s);
    f.xDest = l.Str(s, u"xDest"_s);
    f.qVag = l.Int(s, u"qVag"_s);
    // The wagon list closes on serie, so a wagon section lacking that key ends the list even if
    // its other keys are filled.
    LerRepeticao(l, u"vag"_s, 3, u"serie"_s, f.vag, [this](const QString &sec, auto &v) {
        v.serie = l.Str(sec, u"serie"_s);
        v.nVag = l.Int(sec, u"nVag"_s);
        v.nSeq = l.Int(sec, u"nSeq"_s);
        v.TU = l.Num(sec, u"TU"_s);
        v.pesoBC = l.Num(sec, u"pesoBC"_s);
        v.pesoR = l.Num(sec, u"pesoR"_s);
        v.tpVag = l.Str(sec, u"tpVag"_s);
    });
}

// Reads the transport units of one document, with their seals and the cargo units inside them,
// each with seals of its own. The field i arrives ready-made from Descarga, because its width
// depends on the document's position and must be identical in every descendant's name.
void Preenchedor::UnidTransp(int d, Indice i, TinfUnidTranspCTeCollection &unidades)
{
    Repete(3, [&](int u) {
        const Indice iu{u, 3};
        // Municipality 1, document 2, unit 1 is infUnidTransp001002001. For document 1000 the
        // middle field has five digits: infUnidTransp00101000001.
        const QString sec = Secao(u"infUnidTransp"_s, {{d, 3}, i, iu});
        if (l.Str(sec, u"idUnidTransp"_s, kFim) == kFim)
            return false;
        auto &unid = unidades.New();
        unid.idUnidTransp = l.Str(sec, u"idUnidTransp"_s);
        unid.tpUnidTransp = StrToUnidTransp(l.Str(sec, u"tpUnidTransp"_s, u"1"_s));
        unid.qtdRat = l.Num(sec, u"qtdRat"_s);
        Repete(3, [&](int s) {
            // One more field is added at each level: the first seal of that same unit is
            // lacUnidTransp001002001001.
            const QString lacre = l.Str(Secao(u"lacUnidTransp"_s, {{d, 3}, i, iu, {s, 3}}), u"nLacre"_s, kFim);
            if (lacre == kFim)
                return false;
            unid.lacUnidTransp.New().nLacre = lacre;
            return true;
        });
        Repete(3, [&](int c) {
            const Indice ic{c, 3};
            const QString secCarga = Secao(u"infUnidCarga"_s, {{d, 3}, i, iu, ic});
            if (l.Str(secCarga, u"idUnidCarga"_s, kFim) == kFim)
                return false;
            auto &carga = unid.infUnidCarga.New();
            carga.idUnidCarga = l.Str(secCarga, u"idUnidCarga"_s);
            carga.tpUnidCarga = StrToUnidCarga(l.Str(secCarga, u"tpUnidCarga"_s, u"1"_s));
            carga.qtdRat = l.Num(secCarga, u"qtdRat"_s);
            Repete(3, [&](int s) {
                // The deepest level, with five fields. All the parents' positions are needed,
                // since seals are counted from 1 again within each cargo unit.
                const QString lacre = l.Str(Secao(u"lacUnidCarga"_s, {{d, 3}, i, iu, ic, {s, 3}}), u"nLacre"_s, kFim);
                if (lacre == kFim)
                    return false;
                carga.lacUnidCarga.New().nLacre = lacre;
                return true;
            });
            return true;
        });
        return true;
    });
}

// Reads what hangs below one document of any of the three kinds: dangerous goods, the parts
// special to a CT-e, and the transport units. The name prefixes do not tell the kinds apart, so a
// CT-e and an NF-e at the same position in a municipality read the same child sections.
template <typename Doc> void Preenchedor::Filhos(int d, Indice i, Doc &doc)
{
    Repete(3, [&](int k) {
        const QString sec = Secao(u"peri"_s, {{d, 3}, i, {k, 3}});
        if (l.Str(sec, u"nONU"_s, kFim) == kFim)
            return false;
        auto &p = doc.peri.New();
        p.nONU = l.Str(sec, u"nONU"_s);
        p.xNomeAE = l.Str(sec, u"xNomeAE"_s);
        p.xClaRisco = l.Str(sec, u"xClaRisco"_s);
        p.grEmb = l.Str(sec, u"grEmb"_s);
        p.qTotProd = l.Str(sec, u"qTotProd"_s);
        p.qVolTipo = l.Str(sec, u"qVolTipo"_s);
        return true;
    });
    // Decided at compile time, so the block is instantiated just for CT-e items and the other item
    // types need not have these members.
    if constexpr (std::is_same_v<Doc, TinfCTeCollectionItem>) {
        Repete(3, [&](int k) {
            const QString chave = l.Str(Secao(u"infNFePrestParcial"_s, {{d, 3}, i, {k, 3}}), u"chNFe"_s, kFim);
            if (chave == kFim)
                return false;
            doc.infNFePrestParcial.New().chNFe = chave;
            return true;
        });
        // There is one partial delivery per document, so the name ends with the document's field
        // and has no counter of its own.
        const QString sec = Secao(u"infEntregaParcial"_s, {{d, 3}, i});
        if (l.Existe(sec)) {
            doc.infEntregaParcial.qtdTotal = l.Num(sec, u"qtdTotal"_s);
            doc.infEntregaParcial.qtdParcial = l.Num(sec, u"qtdParcial"_s);
        }
    }
    UnidTransp(d, i, doc.infUnidTransp);
}

// Reads the unloading municipalities and, within each, its three document lists. The municipality
// item stays referenced until all its documents are in, and no other municipality is added
// meanwhile.
void Preenchedor::Descarga()
{
    Repete(3, [&](int d) {
        const QString sec = Secao(u"DESC"_s, {{d, 3}});
        const QString nome = l.Str(sec, u"xMunDescarga"_s, kFim);
        if (nome == kFim || nome.isEmpty())
            return false;
        auto &mun = m.infDoc.infMunDescarga.New();
        mun.cMunDescarga = l.Int(sec, u"cMunDescarga"_s);
        mun.xMunDescarga = nome;
        const auto documentos = [&](const QString &prefixo, const QString &chave, auto &lista, auto preenche) {
            // Repete does not fit here because it assumes one fixed width, while this field grows
            // from 3 to 5 digits: in municipality 1, infCTe001999 is followed by infCTe00101000.
            for (int n = 1; n <= kMaximoDocumentos; ++n) {
                const Indice i = IndiceDocumento(n);
                const QString secDoc = Secao(prefixo, {{d, 3}, i});
                if (l.Str(secDoc, chave, kFim) == kFim)
                    return;
                auto &doc = lista.New();
                preenche(secDoc, doc);
                // Children are read right after the document's own members, with the same field i
                // that named its section, so both always agree on the width.
                Filhos(d, i, doc);
            }
        };
        documentos(u"infCTe"_s, u"chCTe"_s, mun.infCTe, [this](const QString &s, TinfCTeCollectionItem &c) {
            c.chCTe = l.Str(s, u"chCTe"_s);
            c.SegCodBarra = l.Str(s, u"SegCodBarra"_s);
            c.indReentrega = l.Str(s, u"indReentrega"_s);
            // No default is given for this indicator, so an absent key hands empty text to the
            // converter.
            c.indPrestacaoParcial = StrToIndicadorEx(l.Str(s, u"indPrestacaoParcial"_s));
        });
        documentos(u"infNFe"_s, u"chNFe"_s, mun.infNFe, [this](const QString &s, TinfNFeCollectionItem &c) {
            c.chNFe = l.Str(s, u"chNFe"_s);
            c.SegCodBarra = l.Str(s, u"SegCodBarra"_s);
            c.indReentrega = l.Str(s, u"indReentrega"_s);
        });
        documentos(u"infMDFeTransp"_s, u"chMDFe"_s, mun.infMDFeTransp,
                   [this](const QString &s, TinfMDFeTranspCollectionItem &c) {
                       c.chMDFe = l.Str(s, u"chMDFe"_s);
                       c.indReentrega = l.Str(s, u"indReentrega"_s);
                   });
        return true;
    });
}

void Preenchedor::Seg()
{
    Repete(3, [&](int g) {
        const QString sec = Secao(u"seg"_s, {{g, 3}});
        const QString aver1 = Secao(u"aver"_s, {{g, 3}, {1, 3}});
        // Insurance has no single end key. A group counts if it names an insurer, a policy or at
        // least a first endorsement, so seg002 may lack both texts and still be read when
        // aver002001 exists. Position g is the first field of each endorsement section.
        if (l.Str(sec, u"xSeg"_s).isEmpty() && l.Str(sec, u"nApol"_s).isEmpty() && !l.Existe(aver1))
            return false;
        auto &s = m.seg.New();
        s.respSeg = l.Codigo(sec, u"respSeg"_s, u"1"_s, StrToRspSegMDFe);
        s.CNPJCPF = l.Str(sec, u"CNPJCPF"_s);
        s.xSeg = l.Str(sec, u"xSeg"_s);
        s.CNPJ = l.Str(sec, u"CNPJ"_s);
        s.nApol = l.Str(sec, u"nApol"_s);
        Repete(3, [&](int n) {
            const QString numero = l.Str(Secao(u"aver"_s, {{g, 3}, {n, 3}}), u"nAver"_s, kFim);
            if (numero == kFim)
                return false;
            s.aver.New().nAver = numero;
            return true;
        });
        return true;
    });
}

// Reads the remaining groups. Predominant product and technical contact are touched only if their
// section exists; the totals and additional texts are assigned in any case, so absent keys there
// replace earlier values with defaults.
void Preenchedor::Fechamento()
{
    TprodPred &p = m.prodPred;
    if (l.Existe(u"prodPred"_s)) {
        const QString s = u"prodPred"_s;
        p.tpCarga = l.Codigo(s, u"tpCarga"_s, u"01"_s, StrToCarga);
        p.xProd = l.Str(s, u"xProd"_s);
        p.cEAN = l.Str(s, u"cEAN"_s);
        p.NCM = l.Str(s, u"NCM"_s);
        // Both places have the same members, so one loop serves them through pointers into the
        // document. Each is skipped on its own when its section is absent, and neither is looked
        // at without a prodPred section.
        for (const auto &[sec, local] : {std::pair{u"infLocalCarrega"_s, &p.infLocalCarrega},
                                         std::pair{u"infLocalDescarrega"_s, &p.infLocalDescarrega}}) {
            if (!l.Existe(sec))
                continue;
            local->CEP = l.Int(sec, u"CEP"_s);
            local->latitude = l.Num(sec, u"latitude"_s);
            local->longitude = l.Num(sec, u"longitude"_s);
        }
    }
    const QString s = u"tot"_s;
    Ttot &t = m.tot;
    t.qCTe = l.Int(s, u"qCTe"_s);
    t.qCT = l.Int(s, u"qCT"_s);
    t.qNFe = l.Int(s, u"qNFe"_s);
    t.qNF = l.Int(s, u"qNF"_s);
    t.qMDFe = l.Int(s, u"qMDFe"_s);
    t.vCarga = l.Num(s, u"vCarga"_s);
    t.cUnid = StrToUnidMed(l.Str(s, u"cUnid"_s, u"01"_s));
    t.qCarga = l.Num(s, u"qCarga"_s);
    LerRepeticao(l, u"lacres"_s, 3, u"nLacre"_s, m.lacres,
                 [this](const QString &sec, auto &lacre) { lacre.nLacre = l.Str(sec, u"nLacre"_s); });
    Repete(2, [&](int n) {
        // The value is normalised before the end test, so what is compared is also what is stored.
        // Upper-casing comes last, which lets a lower-case end mark close the list as well. With
        // two digits in the field, the list stops after autXML99.
        const QString doc = SomenteLetrasENumeros(l.Str(Secao(u"autXML"_s, {{n, 2}}), u"CNPJCPF"_s, kFim)).toUpper();
        if (doc == kFim || doc.isEmpty())
            return false;
        m.autXML.New().CNPJCPF = doc;
        return true;
    });
    m.infAdic.infCpl = l.Str(u"infAdic"_s, u"infCpl"_s);
    m.infAdic.infAdFisco = l.Str(u"infAdic"_s, u"infAdFisco"_s);
    if (l.Existe(u"infRespTec"_s)) {
        const QString r = u"infRespTec"_s;
        m.infRespTec.CNPJ = l.Str(r, u"CNPJ"_s);
        m.infRespTec.xContato = l.Str(r, u"xContato"_s);
        m.infRespTec.email = l.Str(r, u"email"_s);
        m.infRespTec.fone = l.Str(r, u"fone"_s);
    }
}

// A cheap test for the three characters that INI text needs, without parsing. A path holding all
// three would be taken for text, since this is asked before any file lookup.
bool PareceTextoIni(const QString &texto)
{
    return texto.contains(u'[') && texto.contains(u']') && texto.contains(u'=');
}

bool PodeSerArquivo(const QString &texto)
{
    const QString t = texto.trimmed();
    const bool xml = texto.contains(u'<') && texto.contains(u'>');
    // The trimmed copy serves this test only, so surrounding blanks do not hide JSON. The bracket
    // form also turns down "[ide]" alone, which lacks the "=" of INI text.
    const bool json = (t.startsWith(u'{') && t.endsWith(u'}')) || (t.startsWith(u'[') && t.endsWith(u']'));
    return !texto.isEmpty() && texto.size() < 255 && !xml && !json;
}

// Decides what the argument is. Text goes first, because INI text may exceed the length allowed
// for a path; what remains must look like a path before the disk is asked. Text is returned
// unchanged, and only bytes read from a file are decoded.
QString CarregaTexto(const QString &argumento)
{
    if (PareceTextoIni(argumento))
        return argumento;
    if (!PodeSerArquivo(argumento))
        throw Exception(u"String INI informada não é válida."_s);
    QFile arquivo(argumento);
    if (!arquivo.exists())
        throw Exception(u"Arquivo: %1 não encontrado."_s.arg(argumento));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo %1: %2"_s.arg(argumento, arquivo.errorString()));
    return DecodificaTextoArquivo(arquivo.readAll());
}

} // namespace

bool TMDFeIniReader::LerIni(const QString &iniOuArquivo)
{
    // Checked before the argument is resolved, so a missing destination is reported without
    // touching any file.
    if (!MDFe)
        throw Exception(u"Destino não informado, informe a classe [TMDFe] de destino."_s);
    const IniFile ini = IniFile::FromText(CarregaTexto(iniOuArquivo));
    // Leitor refers to ini, and the Preenchedor refers to both Leitor and the document. These
    // locals outlive the call to Le(), and nothing keeps a reference to them afterwards.
    const Leitor leitor(ini);
    Preenchedor(leitor, *MDFe, *this).Le();
    return true;
}

// Gives other callers the same resolution of text or file that LerIni uses, without needing a
// document.
QString TextoIniOuArquivoMDFe(const QString &iniOuArquivo)
{
    return CarregaTexto(iniOuArquivo);
}
