#include "uLogErro.h"

#include "Exception.h"
#include "util/ArquivoProprio.h"
#include "util/GravacaoArquivo.h"
#include "util/PastaBase.h"
#include "util/Respondedor.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString NomeLog = u"pandrivel-mdfe.log"_s;
const QString Separador = QString(70, u'-');

// Reporting a log that cannot be written once, until a write succeeds again.
bool g_falhaRelatada = false;

QString DataHora()
{
    return QDateTime::currentDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
}

QString Linha(const QString &rotulo, const QString &valor)
{
    return rotulo.leftJustified(12, u' ') + u": "_s + valor + u"\r\n"_s;
}

// A separator in the module name must not move the capture out of the "LOG" folder.
QString NomeCapturaTela(const QString &modulo, const QString &dataHora)
{
    QString nome = modulo;
    nome.replace(u'/', u'-').replace(u'\\', u'-');
    QString carimbo = dataHora;
    carimbo.replace(u'/', u'-').replace(u' ', u'_').replace(u':', u'-');
    return nome + u'_' + carimbo + u".bmp"_s;
}

// The "Foto" line, or nothing when no capture could be saved.
QString LinhaFoto(const QString &modulo, const QString &carimbo)
{
    const QString caminho = QDir(PastaCapturasTela()).filePath(NomeCapturaTela(modulo, carimbo));
    try {
        if (CapturaTela(caminho))
            return Linha(u"Foto"_s, QDir::toNativeSeparators(caminho));
    } catch (const std::exception &) {
        // The entry goes on without the capture.
    }
    return {};
}

// Moves the log `nome` of the folder `pasta` to its ".1" name, replacing what is there, as the names
// stand (a link at either is moved or replaced, never followed). Called with the folder locked
// (NaPastaTravada), once the name was seen to hold the file to move.
bool PoeLogDeLado(int pasta, const QByteArray &nome)
{
    return ::renameat(pasta, nome.constData(), pasta, (nome + ".1").constData()) == 0;
}

// Appends the whole entry or nothing: a write the disk cuts is taken back, so the log never
// holds half an entry. Waits on another holder of the log no longer than EsperaTravaLogErro; the log
// still held then is moved aside as by the rotation and the entry goes to a new one.
bool Acrescenta(const QString &caminho, const QByteArray &bytes, QString &erro)
{
    const Descritor log = AbreArquivoProprioParaAcrescentar(caminho, EsperaTravaLogErro, erro, PoeLogDeLado);
    if (log.fd() < 0)
        return false;
    const int fd = log.fd();
    struct stat antes {};
    if (::fstat(fd, &antes) != 0) {
        erro = DescricaoErroSistema(errno);
        return false;
    }
    const char *p = bytes.constData();
    qint64 resta = bytes.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resta));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            erro = DescricaoErroSistema(n < 0 ? errno : ENOSPC);
            if (resta < bytes.size())
                (void)::ftruncate(fd, antes.st_size);
            return false;
        }
        p += n;
        resta -= n;
    }
    return true;
}

// The entry goes to standard error in the log's place; why, once until a write succeeds again.
void RelataFalha(const QString &caminho, const QString &erro, const QByteArray &entrada)
{
    if (!g_falhaRelatada) {
        g_falhaRelatada = true;
        const QString texto =
            u"Não foi possível gravar o log de erros \"%1\": %2\n"_s.arg(QDir::toNativeSeparators(caminho), erro);
        std::fputs(texto.toUtf8().constData(), stderr);
    }
    std::fwrite(entrada.constData(), 1, size_t(entrada.size()), stderr);
    std::fflush(stderr);
}

bool Preenchido(const QString &valor)
{
    return !valor.trimmed().isEmpty();
}

} // namespace

QString CaminhoLogErro()
{
    return CaminhoBase(NomeLog);
}

QString PastaCapturasTela()
{
    return CaminhoBase(u"LOG"_s);
}

void GravaLogErro(const QString &Modulo, const QString &Tabela, const QString &Funcao,
                  const QString &Erro, bool ExibeMensagem, bool CapturarTela)
{
    const QString caminho = CaminhoLogErro();
    VerificaTamanhoLog(caminho);
    CriaPastaReservada(PastaCapturasTela());

    const QString carimbo = DataHora();
    QString entrada = Separador + u"\r\n"_s;
    entrada += Linha(u"Data / Hora"_s, carimbo);
    if (Preenchido(Modulo))
        entrada += Linha(u"Modulo"_s, Modulo);
    if (Preenchido(Tabela))
        entrada += Linha(u"Tabela"_s, Tabela);
    if (Preenchido(Funcao))
        entrada += Linha(u"Função"_s, Funcao);
    if (CapturarTela)
        entrada += LinhaFoto(Modulo, carimbo);
    entrada += Linha(u"Erro"_s, Erro);
    entrada += Separador + u"\r\n"_s;

    QString erro;
    const QByteArray bytes = entrada.toUtf8();
    if (Acrescenta(caminho, bytes, erro))
        g_falhaRelatada = false;
    else
        RelataFalha(caminho, erro, bytes);

    if (ExibeMensagem)
        ExibeAlerta(Erro, TTipoAlerta::TAPressioneESC);
}

void GravaLogErro(const QString &Funcao, const QString &Erro, bool ExibeMensagem,
                  bool CapturarTela)
{
    GravaLogErro(QString(), QString(), Funcao, Erro, ExibeMensagem, CapturarTela);
}

void GravaLogFuncao(const QString &Funcao, const QString &Erro, bool CapturarTela)
{
    GravaLogErro(QString(), QString(), Funcao, Erro, false, CapturarTela);
}

void VerificaTamanhoLog(const QString &caminhoLog)
{
    // Inside the folder as walked, names only: a link at either name is moved or replaced as it
    // stands, never followed.
    const QFileInfo info(QDir::cleanPath(caminhoLog));
    QString motivo;
    const Descritor pasta = AbrePastaGravacao(info.path(), PapelDaPasta::DoPrograma, motivo);
    if (pasta.fd() < 0)
        return;
    const QByteArray nome = QFile::encodeName(info.fileName());
    // Looked at and moved under the folder's lock: another writer that rotated it first has a new
    // log there, which is not moved again.
    (void)NaPastaTravada(pasta.fd(), EsperaTravaLogErro, motivo, [&] {
        struct stat st
        { };
        if (::fstatat(pasta.fd(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != UsuarioDosArquivos() || st.st_size < TamanhoMaximoLogErro)
            return;
        (void)PoeLogDeLado(pasta.fd(), nome);
    });
}

bool CapturaTela(const QString &caminhoBmp)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    QScreen *primaria = QGuiApplication::primaryScreen();
    if (!primaria)
        return false;
    const QRect area = primaria->virtualGeometry();
    if (area.width() <= 0 || area.height() <= 0)
        return false;

    QImage imagem(area.size(), QImage::Format_RGB888);
    imagem.fill(Qt::black);
    {
        QPainter pintor(&imagem);
        for (QScreen *tela : primaria->virtualSiblings()) {
            const QPixmap copia = tela->grabWindow(0);
            if (copia.isNull())
                return false;
            pintor.drawPixmap(QRect(tela->geometry().topLeft() - area.topLeft(),
                                    tela->geometry().size()),
                              copia);
        }
    }

    const QString pasta = QFileInfo(caminhoBmp).absolutePath();
    QByteArray bmp;
    QBuffer saida(&bmp);
    if (const QString motivo = CriaPastaGravacao(pasta, PapelDaPasta::DoPrograma); !motivo.isEmpty())
        throw Exception(MensagemArquivoNaoGravado(caminhoBmp, motivo));
    if (!saida.open(QIODevice::WriteOnly) || !imagem.save(&saida, "BMP"))
        throw Exception(u"Não foi possível salvar a captura de tela em \"%1\"."_s
                            .arg(QDir::toNativeSeparators(caminhoBmp)));
    GravaArquivo(caminhoBmp, bmp);
    return true;
}
