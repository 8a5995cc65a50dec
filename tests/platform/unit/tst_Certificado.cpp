/*
 * Tests how certificates are read from PFX data, kept in a store on disk and used for hashing,
 * signing and schema validation. The expected serials, names and documents come from one shared
 * test PKI, and each DePfx, Importar or TDFeSSL result is compared with them. Failures are checked
 * by exception type as well as by message text. The store tests work on real folders, and some use
 * the default store, so what one test leaves there can matter to another.
 */
#include "PkiTeste.h"
#include "TestSupport.h"
#include "ssl/Certificado.h"
#include "ssl/DFeSSL.h"
#include "ssl/RepositorioCertificados.h"
#include "util/GravacaoArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
const TPkiTeste &Pki() { return TPkiTeste::Instancia(); }
}

TEST(Certificado, FatosDoPfx)
{
    // Both encodings of the client PFX run through the same expectations, so the legacy one has to
    // open with the same password and give identical facts.
    for (const QByteArray &pfx : {Pki().ClientePfx, Pki().ClientePfxLegado}) {
        const auto cert = TCertificado::DePfx(pfx, TPkiTeste::kSenha);
        const TDadosCertificado &d = cert->Dados();
        EXPECT_EQ(d.NumeroSerie, Pki().SerieCliente);
        EXPECT_EQ(d.CNPJ, QString::fromLatin1(TPkiTeste::kCnpjCliente));
        EXPECT_EQ(d.RazaoSocial, QString::fromLatin1(TPkiTeste::kRazaoCliente));
        EXPECT_TRUE(d.Subject.contains(u"CN=EMPRESA TESTE LTDA:11222333000181"_s)) << d.Subject.toStdString();
        EXPECT_EQ(d.Emissor, u"AC Teste Pandrivel"_s);
        EXPECT_FALSE(cert->Vencido());
        // Needs more than nine years of validity left at the time of the run, so the test
        // certificate has to be long-lived.
        EXPECT_GT(d.DataVencimento, QDateTime::currentDateTimeUtc().addYears(9));
    }
    const auto vencido = TCertificado::DePfx(Pki().ClienteVencidoPfx, TPkiTeste::kSenha);
    EXPECT_TRUE(vencido->Vencido());
}

// Whose a certificate is: a company's CNPJ or a person's CPF, from the ICP-Brasil extension or,
// in older certificates, from the end of the common name.
TEST(Certificado, DocumentoDoTitular)
{
    // One row per holder: exactly one of cnpj and cpf is filled, and the empty one is compared
    // too, so a company must yield no CPF and a person no CNPJ.
    struct Caso
    {
        QByteArray pfx;
        const char *cnpj, *cpf, *nome;
    };
    const Caso casos[] = {
        {Pki().ClientePfx, TPkiTeste::kCnpjCliente, "", TPkiTeste::kRazaoCliente},
        {Pki().FilialPfx, TPkiTeste::kCnpjFilial, "", TPkiTeste::kRazaoCliente},
        {Pki().PessoaPfx, "", TPkiTeste::kCpfPessoa, "PESSOA TESTE"},
        {Pki().OutraPessoaPfx, "", TPkiTeste::kCpfOutraPessoa, "OUTRA PESSOA"},
    };
    for (const Caso &c : casos) {
        // Copied by value because the pointer returned by DePfx is a temporary here; a reference
        // into the certificate could dangle after this statement.
        const TDadosCertificado d = TCertificado::DePfx(c.pfx, TPkiTeste::kSenha)->Dados();
        SCOPED_TRACE(d.Subject.toStdString());
        EXPECT_EQ(d.CNPJ, QString::fromLatin1(c.cnpj));
        EXPECT_EQ(d.CPF, QString::fromLatin1(c.cpf));
        EXPECT_EQ(d.RazaoSocial, QString::fromLatin1(c.nome));
    }
}

TEST(Certificado, SenhaErradaESemChave)
{
    // Only the start of the message is fixed, which leaves room for further detail after it. A
    // wrong password and bytes that are no PFX at all share that start, while a missing key below
    // has its own exception type and an exact text.
    EXPECT_TRUE(mensagemDe<ESSLException>([] { TCertificado::DePfx(Pki().ClientePfx, "errada"); })
                    .startsWith(u"Senha do certificado inválida ou arquivo PFX corrompido."_s));
    EXPECT_TRUE(mensagemDe<ESSLException>([] { TCertificado::DePfx("lixo", TPkiTeste::kSenha); })
                    .startsWith(u"Senha do certificado inválida"_s));
    EXPECT_EQ(mensagemDe<ESSLSemChavePrivada>([] { TCertificado::DePfx(Pki().SemChavePfx, TPkiTeste::kSenha); }),
              u"Certificado sem chave privada."_s);
}

TEST(RepositorioCertificados, ImportaLocalizaPorSerieEGuardaSenhaSoParaODono)
{
    TRepositorioCertificados repo;
    const TDadosCertificado dados = repo.Importar(Pki().ClientePfx, TPkiTeste::kSenha);
    EXPECT_EQ(dados.NumeroSerie, Pki().SerieCliente);

    // Spaces and letter case of a typed serial number do not matter.
    QString digitado = Pki().SerieCliente.toLower();
    // Lower case plus a space after the second character: a serial such as AB12 would be typed as
    // "ab 12" and must still find the certificate.
    digitado.insert(2, u' ');
    const auto cert = repo.Localizar(digitado);
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->Dados().CNPJ, QString::fromLatin1(TPkiTeste::kCnpjCliente));
    EXPECT_FALSE(repo.Localizar(u"FFFF"_s));
    // Text that is no serial number, here with path parts, gives an empty result just as an
    // unknown serial does, without an exception.
    EXPECT_FALSE(repo.Localizar(u"../x"_s));

    const QFileInfo senhas(QDir(repo.Pasta()).filePath(u"senhas.ini"_s));
    ASSERT_TRUE(senhas.exists());
    // Masks out the owner's bits and requires the read and write bits of group and others to be
    // zero. Execute bits are not checked.
    EXPECT_EQ(senhas.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(LeArquivo(senhas.filePath()).contains(TPkiTeste::kSenha));   // not in the clear

    // Holds only if the default store was empty before this import. Removing the certificate
    // afterwards puts it back in that state.
    ASSERT_EQ(repo.Listar().size(), 1);
    repo.Remover(Pki().SerieCliente);
    EXPECT_TRUE(repo.Listar().isEmpty());
}

// The store's folder is closed to its owner through the folder as walked: open to all as it stood,
// it is 0700 after an import; when another folder takes its name right after the walk, the folder
// walked is the one closed and the other is left as it was.
TEST(RepositorioCertificados, PastaFechadaPelaPastaPercorrida)
{
    // Returns the permission bits without the file type. If stat fails, the zeroed struct yields 0
    // and the failure is recorded. EXPECT is used since ASSERT returns void, which a lambda
    // returning a value cannot do.
    const auto modo = [](const QString &pasta) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(pasta).constData(), &st), 0) << pasta.toStdString();
        return st.st_mode & 07777;
    };
    for (const bool trocada : {false, true}) {
        SCOPED_TRACE(trocada ? "trocada depois de percorrida" : "no lugar");
        QTemporaryDir dir;
        QDir raiz(dir.path());
        const QString pasta = raiz.filePath(u"Certificados"_s);
        ASSERT_TRUE(raiz.mkdir(u"Certificados"_s));
        // The mode is set explicitly because the one mkdir gives depends on the process umask.
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0755), 0);
        int trocas = 0;
        // The first call in the swapped round sees trocas at 0, raises it to 1 and swaps the
        // folders; a later call would return early but still raise it to 2. Checking for exactly 1
        // below thus proves the hook ran once. In the other round the counter is never touched.
        const GanchoGravacao anterior = DefineGanchoGravacao(MomentoGravacao::PastaAberta, [&](const QString &) {
            if (!trocada || trocas++ > 0)
                return;
            ASSERT_TRUE(raiz.rename(u"Certificados"_s, u"percorrida"_s));
            ASSERT_TRUE(raiz.mkdir(u"Certificados"_s));
            ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0755), 0);
        });
        // The hook captures this round's locals by reference, so the earlier one must be back
        // before they are destroyed. Declared after them, the guard runs first, also when an
        // ASSERT leaves the test early.
        const auto restaura = qScopeGuard([&] { DefineGanchoGravacao(MomentoGravacao::PastaAberta, anterior); });
        TRepositorioCertificados(pasta).Importar(Pki().ClientePfx, TPkiTeste::kSenha);
        if (trocada) {
            EXPECT_EQ(trocas, 1);
            EXPECT_EQ(modo(raiz.filePath(u"percorrida"_s)), 0700u);
            EXPECT_EQ(modo(pasta), 0755u);
        } else {
            EXPECT_EQ(modo(pasta), 0700u);
        }
    }
}

TEST(DFeSSL, CertificadoPorOrigem)
{
    TDFeSSL ssl;
    EXPECT_EQ(mensagemDe<ESSLException>([&] { ssl.CarregarCertificadoSeNecessario(); }),
              u"Número de Série do Certificado Digital não especificado !"_s);

    ssl.SetArquivoPFX(Pki().ArquivoClientePfx);
    ssl.SetSenha(TPkiTeste::kSenha);
    // No explicit load comes first: asking for the CNPJ is enough to load the certificate from the
    // file.
    EXPECT_EQ(ssl.CertCNPJ(), QString::fromLatin1(TPkiTeste::kCnpjCliente));

    // The path is cleared so that the serial number decides the source. The lookup then fails only
    // while the store holds no certificate with this serial, so no test may leave ClientePfx
    // imported there.
    ssl.SetArquivoPFX({});
    ssl.SetNumeroSerie(Pki().SerieCliente);
    EXPECT_TRUE(mensagemDe<ESSLException>([&] { ssl.CarregarCertificadoSeNecessario(); })
                    .contains(u"não encontrado no repositório"_s));
    TRepositorioCertificados().Importar(Pki().ClienteVencidoPfx, TPkiTeste::kSenha);
    ssl.SetNumeroSerie(Pki().SerieVencido);
    // An expired certificate still loads from the store and reports its date; expiry is not a load
    // error.
    EXPECT_LT(ssl.CertDataVenc(), QDateTime::currentDateTimeUtc());

    // The serial set above is still in place, yet the error is that of the keyless PFX, so the
    // data in memory is what gets loaded.
    ssl.SetDadosPFX(Pki().SemChavePfx);
    EXPECT_EQ(mensagemDe<ESSLSemChavePrivada>([&] { ssl.CarregarCertificadoSeNecessario(); }),
              u"Certificado sem chave privada."_s);
}

TEST(DFeSSL, LancadorDoDonoEscolheAExcecao)
{
    struct EDono : Exception { using Exception::Exception; };
    TDFeSSL ssl;
    // The prefix shows that the launcher received the original message and that its own exception
    // type reaches the caller in place of ESSLSemChavePrivada.
    ssl.SetLancadorErro([](TDFeSSL::TErro, const QString &m) { throw EDono(u"dono: "_s + m); });
    ssl.SetDadosPFX(Pki().SemChavePfx);
    ssl.SetSenha(TPkiTeste::kSenha);
    EXPECT_EQ(mensagemDe<EDono>([&] { ssl.CarregarCertificadoSeNecessario(); }),
              u"dono: Certificado sem chave privada."_s);
}

// Whose certificate signs for an issuer: a company's e-CNPJ for any establishment of its CNPJ root,
// a person's e-CPF only for that whole CPF; never one kind for the other, nor a CPF compared by its
// first eight digits as a root.
TEST(Certificado, DoEmitente)
{
    // The CNPJ root is the first eight digits: 11222333000262 shares 11222333 with the client and
    // may sign, 11444777000161 does not. The CPF 112.223.330-00 also starts with 11222333 once its
    // punctuation is dropped, and must be refused because its kind differs. An empty document
    // matches nobody.
    const struct
    {
        const char *nome;
        QByteArray pfx;
        QString documento;
        bool assina;
    } casos[] = {
        {"mesmo_cnpj", Pki().ClientePfx, u"11.222.333/0001-81"_s, true},
        {"filial_mesma_raiz", Pki().ClientePfx, u"11222333000262"_s, true},
        {"outra_raiz", Pki().ClientePfx, u"11444777000161"_s, false},
        {"ecnpj_para_cpf", Pki().ClientePfx, u"112.223.330-00"_s, false},
        {"mesmo_cpf", Pki().PessoaPfx, QString::fromLatin1(TPkiTeste::kCpfPessoa), true},
        {"cpf_so_no_nome", Pki().OutraPessoaPfx, QString::fromLatin1(TPkiTeste::kCpfOutraPessoa), true},
        {"outro_cpf", Pki().OutraPessoaPfx, QString::fromLatin1(TPkiTeste::kCpfPessoa), false},
        {"cpf_dos_mesmos_oito_digitos", Pki().PessoaMesmoPrefixoPfx, QString::fromLatin1(TPkiTeste::kCpfPessoa),
         false},
        {"ecpf_para_cnpj_dos_oito_digitos", Pki().PessoaPfx, u"52998224000152"_s, false},
        {"sem_documento", Pki().ClientePfx, QString(), false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const auto cert = TCertificado::DePfx(c.pfx, TPkiTeste::kSenha);
        EXPECT_EQ(CertificadoDoEmitente(cert->Dados(), c.documento), c.assina);
    }
}

TEST(DFeSSL, CalcHash)
{
    TDFeSSL ssl;
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA1, outHexadecimal, false), u"a9993e364706816aba3e25717850c26c9cd0d89d"_s);
    EXPECT_EQ(ssl.CalcHash("abc", dgstMD5, outHexadecimal, false), u"900150983cd24fb0d6963f7d28e17f72"_s);
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA256, outBase64, false), u"ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="_s);
    // SHA-512 gives 64 bytes, and the raw output carries one character per byte.
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA512, outBytes, false).size(), 64);
    // A kind OpenSSL does not provide is an error, never another digest.
    EXPECT_FALSE(mensagemDe<ESSLException>([&] { ssl.CalcHash("abc", dgstSHA, outHexadecimal, false); }).isEmpty());
    ssl.SetDadosPFX(Pki().ClientePfx);
    ssl.SetSenha(TPkiTeste::kSenha);
    // With the last argument true the result is a signature made with the loaded key: 256 bytes,
    // as from a 2048-bit RSA key, where a bare SHA-1 digest would have 20. The certificate and
    // password must therefore be set first.
    EXPECT_EQ(QByteArray::fromBase64(ssl.CalcHash("abc", dgstSHA1, outBase64, true).toLatin1()).size(), 256);
}

TEST(DFeSSL, ValidarContraSchema)
{
    TDFeSSL ssl;
    QString msg;
    EXPECT_EQ(mensagemDe<ESSLException>([&] { ssl.Validar(u"<a/>"_s, {}, msg); }),
              u"Arquivo de Schema não especificado"_s);
    EXPECT_EQ(mensagemDe<ESSLException>([&] { ssl.Validar(u"<a/>"_s, u"/nao/existe.xsd"_s, msg); }),
              u"Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"_s);
    const QString xsd = QDir(PastaSchemasMDFe()).filePath(u"consStatServMDFe_v3.00.xsd"_s);
    const QString ok = u"<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                       "<tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>"_s;
    EXPECT_TRUE(ssl.Validar(ok, xsd, msg)) << msg.toStdString();
    QString ruim = ok;
    // Only the value of tpAmb changes, so the failure and the element named in the message can be
    // traced to it.
    ruim.replace(u"<tpAmb>2</tpAmb>"_s, u"<tpAmb>9</tpAmb>"_s);
    EXPECT_FALSE(ssl.Validar(ruim, xsd, msg));
    EXPECT_TRUE(msg.contains(u"tpAmb"_s)) << msg.toStdString();
}

// The compiled schema is kept between calls, but a schema file that changes is compiled again.
TEST(DFeSSL, SchemaAlteradoEhCompiladoDeNovo)
{
    QTemporaryDir pasta;
    const QString xsd = pasta.filePath(u"teste.xsd"_s);
    // Rewrites the same path with another type for element a. The QFile closes when the lambda
    // returns, so the content is on disk before Validar reads it.
    const auto grava = [&](const QByteArray &tipo) {
        QFile f(xsd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"xs:"
                + tipo + "\"/></xs:schema>");
    };
    TDFeSSL ssl;
    QString msg;
    grava("string");
    EXPECT_TRUE(ssl.Validar(u"<a>x</a>"_s, xsd, msg)) << msg.toStdString();
    EXPECT_TRUE(ssl.Validar(u"<a>y</a>"_s, xsd, msg)) << msg.toStdString();
    // The text x, valid as a string a moment ago, must now fail and 7 must pass; a stale compiled
    // schema would still accept x.
    grava("integer");
    EXPECT_FALSE(ssl.Validar(u"<a>x</a>"_s, xsd, msg));
    EXPECT_TRUE(ssl.Validar(u"<a>7</a>"_s, xsd, msg)) << msg.toStdString();
    // There is no type xs:broken, so the schema cannot compile. That has to throw, neither
    // returning false nor falling back on the integer schema, under which 7 would pass.
    grava("broken");
    EXPECT_THROW(ssl.Validar(u"<a>7</a>"_s, xsd, msg), ESSLException);
}
