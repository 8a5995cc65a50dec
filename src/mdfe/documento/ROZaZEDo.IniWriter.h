#pragma once

class QString;
class TMDFe;

// Writes a whole MDF-e as INI text: one section per group and per item of a
// repeated group, one key per member (see ROZaZEDo.Ini.h for the value forms).
//
// Limits: a repeated section holds as many items as its index field can number
// (9, 99, 999; 99999 for the document references of a municipality). The
// dangerous goods and transport units of a CT-e, an NF-e and a transported
// MDF-e at the same position of one municipality share their section names, as
// other programs' files expect; such references can carry child items only when
// their child items are equal.
class TMDFeIniWriter
{
public:
    // The document is borrowed, never changed.
    explicit TMDFeIniWriter(TMDFe *mdfe)
        : m_mdfe(mdfe)
    {}

    TMDFe *MDFe() const { return m_mdfe; }
    void SetMDFe(TMDFe *mdfe) { m_mdfe = mdfe; }

    // The INI text, each line ended by CR LF. Throws EROZaZEDoException when the
    // identifier is not a valid access key, when a collection is longer than its
    // index field can number, or when references at one position carry different
    // child items.
    QString GravarIni() const;

private:
    TMDFe *m_mdfe;
};
