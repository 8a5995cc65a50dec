#pragma once

#include "REZaVOvException.h"
#include "ssl/TipoHash.h"
#include "util/DateTime.h"
#include "util/ValidadorDocumento.h"

#include <QString>

// Access keys of the electronic fiscal documents and the shared code checks.
//
// The 44-character key: cUF (2), YYMM of emission (4), issuer CNPJ or CPF (14, letters and
// digits, zero-padded), model (2), series (3), number (9), tpEmis (1), numeric code (8, or
// an extra digit and a 7-digit code), check digit (1).

// Builds the key. A code of 0 or -1 is drawn at random (SortearCodigoNumerico), one below -1
// gives zeros. An extra digit of -1 means none. Throws EREZaVOvException when a value does
// not fit its field (more digits than the field holds, or negative): nothing is cut.
QString MontarChaveDFe(int codigoUF, TDateTime emissao, const QString &cnpjCpf, int serie,
                       int numero, int tipoEmissao, int codigo, int modelo = 58, int digitoExtra = -1);

// A random code of that many digits, drawn from the system's cryptographic source, that
// CodigoNumericoValido accepts for the number.
int SortearCodigoNumerico(int numero, int digitos);
// False for the document number itself and for the forbidden codes of 7 and 8 digits
// (0, repeated digits, ascending runs).
bool CodigoNumericoValido(int codigo, int numero, int digitos);

// The modulo-11 check digit of the first 43 characters of a key (letters count their code
// minus 48). False, with a meaningless digit, unless the text has exactly 43 characters.
bool ConferirDigitoChaveDFe(int &digito, QStringView chave43);
// The full check of a key or an Id ("MDFe" + key): length, check digit, state code, year
// and month, issuer document.
bool ValidarChaveDFe(const QString &chave);
bool ValidarAnoMesChave(QStringView anoMes);

// The text from the first two consecutive digits on ("MDFe3524..." gives "3524...").
// Every Extrair... below applies it first.
QString ExtrairChaveAcesso(const QString &texto);
int ExtrairCodigoUFChave(const QString &chave);
QString ExtrairModeloChave(const QString &chave);
int ExtrairSerieChave(const QString &chave);
int ExtrairTipoEmissaoChave(const QString &chave);
// Throws Exception when the model is not numeric.
int ExtrairCodigoChave(const QString &chave);
int ExtrairDigitoChave(const QString &chave);
// The issuer's CNPJ (14 characters) or CPF (11), by the rules of the key's model.
QString ExtrairCNPJCPFChave(const QString &chave);
// Whether the key of a document of that model ("58"), series and emission type carries the
// issuer's CPF (characters 10-20) rather than a CNPJ (7-20). Models 55 and 65 in emission type 3
// tell it by the key's character 30, the first digit of the number. An MDF-e (model 58) carries a
// CPF on the series kPrimeiraSerieCPFMDFe to kUltimaSerieCPFMDFe, and only there.
bool ChaveLevaCPF(QStringView modelo, int serie, int tipoEmissao, QChar caractere30 = {});
// The same of a whole key (from its first two digits on): whether it carries its issuer's CPF.
bool ChaveLevaCPF(const QString &chave);
inline constexpr int kPrimeiraSerieCPFMDFe = 920;
inline constexpr int kUltimaSerieCPFMDFe = 969;
// Groups of four characters separated by a blank.
QString FormatarChaveAcesso(const QString &chave);
// 1234 -> "000.001.234"; a longer text keeps its first nine characters.
QString FormatarNumeroDocumento(const QString &numero);

bool CodigoUFConhecido(int codigo);
bool SiglaUFValida(const QString &sigla);     // the 27 states and "EX"
bool ConferirCodigoMunicipio(int codigo);

// The municipality table compiled into the program. The look-ups below throw what the table
// throws (its resource missing), except where said.
class TTabelaMunicipios;
const TTabelaMunicipios &ObterTabelaIBGE();
// The name of the municipality, with its state in uf; both empty when the code's state is
// unknown or the table has no such code. A table error is raised as EREZaVOvException when
// levantarErro is set, otherwise both come back empty.
QString ObterNomeMunicipio(int codigo, QString &uf, bool levantarErro = false);
// The code of the first municipality of that name within the state (see
// TTabelaMunicipios::PorNome); 0 when none.
int ObterCodigoMunicipio(const QString &nome, const QString &uf);

// True when the lower-cased text contains "<signature".
bool XmlEstaAssinado(const QString &xml);
// The declaration in front of XML text brought to UTF-8.
inline const QString kDeclaracaoXmlUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// True when the text declares UTF-8: "encoding" and then "utf-8" among its first 50
// characters, letter case ignored.
bool XmlDeclaraUtf8(const QString &xml);
// The text unchanged when it declares UTF-8; otherwise without a leading byte-order mark
// and XML declaration, if it has them, and with kDeclaracaoXmlUtf8 in front.
QString XmlComDeclaracaoUtf8(const QString &xml);
// The element with its namespace: as written when its start tag begins with an xmlns
// attribute, otherwise rebuilt with xmlns="ns" around its content; preceded by the input's
// XML declaration when there is one. Empty when the element is missing or empty.
QString ExtrairTagComNamespace(const QString &xml, const QString &tag, const QString &ns);

// The XML-DSig template that the signing back end fills, as one text.
QString MontarModeloAssinatura(const QString &uri, bool comCertificado, const QString &idSignature,
                               TAlgoritmoHash digest, const QString &idSignatureValue, bool exclusiva);
// The value of the identifier attribute (default "Id") of the element to sign. Throws
// EREZaVOvException "Não encontrei inicio do URI: aspas inicial" / "...: aspas final".
QString ExtrairURIAssinatura(const QString &xml, const QString &elemento, const QString &atributo = {});
// Base64 of SHA-1 over CSRT + key.
QString CalcularHashCSRT(const QString &csrt, const QString &chave);
// The trimmed address number; with the flag an all-digit number of one or two characters is
// padded to three with "0".
QString AjustarNumeroEndereco(bool ajustar, const QString &numero);
