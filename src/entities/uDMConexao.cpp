/*
 * Configures the shared PostgreSQL connection and gives the shared datasets and queries their SQL,
 * defaults and edit rules. The constructor only prepares: supplying the login data, connecting and
 * opening the queries is left to the callers. Errors travel the other way, from the connection
 * through its hook into DBPostgresError, which masks the password and writes the log. The first
 * instance publishes itself as DMConexao, the pointer through which TDM1::GetConn reaches the
 * connection.
 */
#include "uDMConexao.h"

#include "util/uLogErro.h"

using namespace Qt::StringLiterals;

TDMConexao *DMConexao = nullptr;

// Every dataset and query receives the address of DBPostgres, so that member must stay declared
// before them: members are built in declaration order and destroyed in reverse, which makes the
// connection outlive its users.
TDMConexao::TDMConexao()
    : TabEmitente(&DBPostgres), QFuncionarioLogado(&DBPostgres), QConfiguracaoFormulario(&DBPostgres),
      QListasFormulario(&DBPostgres), QInsereHistoricoRegistro(&DBPostgres), QExecutaComando(&DBPostgres),
      QCamposOrdenacao(&DBPostgres), TabConfiguracaoBackup(&DBPostgres), QCopiaSeguranca(&DBPostgres),
      QDadosPAF(&DBPostgres), QConfiguracao(&DBPostgres), QAtivaRegras(&DBPostgres)
{
    DBPostgres.SetProviderName(u"postgreSQL"_s);
    DBPostgres.SetPort(5432);
    DBPostgres.SetUsername(u"postgres"_s);
    // PostgreSQL lists this name beside each session in pg_stat_activity, which tells this
    // program's sessions from others.
    DBPostgres.SetOptions({u"application_name=PandrivelRetaguarda"_s});
    DBPostgres.SetSegueUFDoEmitente(true);
    // The hook keeps a raw pointer to this object, which is why the destructor has to remove it.
    DBPostgres.SetErrorHook(
        [this](const QString &, const QString &erro, bool mostra) { DBPostgresError(erro, mostra); });

    PreparaTabEmitente();
    PreparaConsultas();
    DSTabEmitente.SetDataSet(&TabEmitente);
    DSQFuncionarioLogado.SetDataSet(&QFuncionarioLogado);
    DSConfiguracao.SetDataSet(&QConfiguracao);
    // A second instance leaves the pointer alone, and the destructor clears it only if it is its
    // own.
    if (!DMConexao)
        DMConexao = this;
}

TDMConexao::~TDMConexao()
{
    // The members are destroyed after this body. Without this line, an error raised while they
    // shut down would call back into an object already being destroyed.
    DBPostgres.SetErrorHook({});
    if (DMConexao == this)
        DMConexao = nullptr;
}

void TDMConexao::AplicaFusoDoEmitente()
{
    DBPostgres.LeUFDoEmitente();
}

void TDMConexao::DBPostgresError(const QString &erro, bool mostra) const
{
    QString mensagem = erro;
    // The check for an empty password is needed because QString::replace with an empty search text
    // inserts the replacement around every character: "ab" would become "****a****b****".
    if (!DBPostgres.Password().isEmpty())
        mensagem.replace(DBPostgres.Password(), u"****"_s);
    try {
        // The error is logged whatever mostra says; the flag is only handed on to decide about
        // showing it.
        GravaLogErro(u"Conexao Banco de Dados"_s, u"Erro de Conexão com o Banco de Dados\r\n"_s + mensagem, mostra,
                     true);
    } catch (...) {
        // The connection reports the error itself; logging must not replace it.
    }
}

void TDMConexao::PreparaTabEmitente()
{
    // The country and iest columns are literals in the select, so screens can bind to them as
    // fields although no table supplies them.
    TabEmitente.SetSQL(QStringList{
        u"select e.codemitente, e.codcidade, e.razaosocial, e.nomefantasia, e.responsavel, e.cep,"_s,
        u"       e.logradouro, e.numero, e.complemento, e.bairro, e.telefone, e.fax, e.celular, e.cnpjcpf,"_s,
        u"       e.inscricaoestadualrg, e.inscricaomunicipal, e.email, e.site, e.cnaeprimario,"_s,
        u"       e.cnaesecundario, rg.nomeregime, c.nomecidade, c.uf, c.codigomunicipio,"_s,
        u"       e.codregime, e.cpfresponsavel, e.cei,"_s,
        u"       1058 as codpais,"_s,
        u"       'BRASIL' AS nomepais,"_s,
        u"       '' as iest,"_s,
        u"       e.farmacia, cr.crt, e.industria, e.atividadepreponderante, e.whatsapp"_s,
        u"from emitente e"_s,
        u"inner join vcrtemitente     cr on cr.codemitente = e.codemitente"_s,
        u"inner join cidade c on c.codcidade=e.codcidade"_s,
        u"inner join regimetributario rg on rg.codregime=e.codregime"_s,
        // With several companies the first by key is the one the program names.
        u"order by e.codemitente"_s,
    });
    // The select joins four sources, so the dataset is told which one table receives the changes
    // and which key finds the row.
    TabEmitente.SetUpdatingTable(u"emitente"_s);
    TabEmitente.SetKeyFields(u"codemitente"_s);
    // A sequence number, once drawn, is not given back, so an abandoned insert leaves a gap in
    // codemitente; don't rely on consecutive keys.
    TabEmitente.FieldOptions(u"codemitente"_s).defaultExpression = u"nextval('emitente_codemitente_seq'::regclass)"_s;
    // Required ones carry the screen's caption: the dataset's refusal names the field by it.
    TabEmitente.FieldOptions(u"codcidade"_s).required = true;
    TabEmitente.FieldOptions(u"codcidade"_s).displayLabel = u"Cidade"_s;
    TabEmitente.FieldOptions(u"codregime"_s).required = true;
    TabEmitente.FieldOptions(u"codregime"_s).displayLabel = u"Regime Tributário"_s;
    // The inner quotes are part of the SQL: the default is an empty text, not a missing default,
    // so the column does not start as NULL.
    TabEmitente.FieldOptions(u"cpfresponsavel"_s).defaultExpression = u"''"_s;
    TabEmitente.FieldOptions(u"cei"_s).defaultExpression = u"''"_s;
    TabEmitente.FieldOptions(u"farmacia"_s).defaultExpression = u"false"_s;
    TabEmitente.FieldOptions(u"industria"_s).defaultExpression = u"false"_s;
    // Columns of the joined tables and the constants are shown, never written.
    for (const QString &lido : {u"nomeregime"_s, u"nomecidade"_s, u"uf"_s, u"codigomunicipio"_s, u"codpais"_s,
                                u"nomepais"_s, u"iest"_s, u"crt"_s})
        TabEmitente.FieldOptions(lido).readOnly = true;
}

void TDMConexao::PreparaConsultas()
{
    QFuncionarioLogado.SetSQL(QStringList{
        u"select f.codfuncionario, f.codcidade, f.nome as nomefuncionario, f.cpf, f.rg, f.logradouro, f.numero,"_s,
        u"       f.bairro, f.cep, f.telefone as telefone01, f.celular as telefone02, f.email, f.datanascimento,"_s,
        u"       f.usuario, f.senha, f.administrador, f.restauranteimprimirfechamentoembranco, f.alertacorrecaort"_s,
        u"FROM funcionario f"_s,
        u"where f.usuario   = :usuario"_s,
        u"  and f.senha      = :senha"_s,
    });

    // Open this one first: the codconfiguracaoformulario it finds is the parameter that
    // QListasFormulario needs to load the lists of that screen.
    QConfiguracaoFormulario.SetSQL(QStringList{
        u"select codconfiguracaoformulario, codfuncionario, formulario, codigoultimaordenacao"_s,
        u"FROM configuracaoformulario"_s,
        u"where codfuncionario =:codfuncionario"_s,
        u"  and formulario     =:formulario"_s,
    });
    QListasFormulario.SetSQL(QStringList{
        u"select configuracaoformulariolistas, codconfiguracaoformulario, nomelista, lista, tamanhofonte,"_s,
        u"       ordenacao, negrito"_s,
        u"FROM configuracaoformulariolistas"_s,
        u"where codconfiguracaoformulario =:codconfiguracaoformulario"_s,
        u"  and nomelista                 =:nomelista"_s,
    });
    // Columns and parameters are matched by position, so a new column must be added at the same
    // place in both lists.
    QInsereHistoricoRegistro.SetSQL(QStringList{
        u"INSERT INTO historicoregistro("_s,
        u"  codfuncionario, datahora, modulo, tabelabanco, codregistro, sequenciaregistro, informacoes,"_s,
        u"  tipoalteracao)"_s,
        u"values (:codfuncionario, :datahora, :modulo, :tabelabanco, :codregistro, :sequenciaregistro,"_s,
        u"  :informacoes, :tipoalteracao)"_s,
    });
    QCamposOrdenacao.SetSQL(QStringList{
        u"select codordenacaocampo, codordenacao, campo, caption, decrescente, posicao"_s,
        u"FROM ordenacaocampo"_s,
        u"where codordenacao =:codordenacao"_s,
        u"order by posicao"_s,
    });
    // There is no where clause, as the table is expected to hold a single row; with more,
    // PostgreSQL would return them in no fixed order.
    TabConfiguracaoBackup.SetSQL(QStringList{
        u"select codconfiguracao, horabackup, emailusuariobackup, usuariobackup, senhabackup, portabackup,"_s,
        u"       hostbackup, emaildestinatariobackup, enviacopiasegurancaporemail, copiasegurancaautomatica,"_s,
        u"       naoefetuarcopia"_s,
        u"from configuracao"_s,
    });
    // The two defaults work as a pair: a new settings row has automatic backup on and the switch
    // that suppresses the copy off.
    TabConfiguracaoBackup.FieldOptions(u"copiasegurancaautomatica"_s).defaultExpression = u"true"_s;
    TabConfiguracaoBackup.FieldOptions(u"naoefetuarcopia"_s).defaultExpression = u"false"_s;
    QCopiaSeguranca.SetSQL(u"insert into copiadeseguranca (CODUSUARIOLOGADO, MODULO) values (:CODUSUARIOLOGADO, :MODULO);"_s);
    // PostgreSQL folds unquoted names to lower case, so this reads column versao of table
    // dadospaf.
    QDadosPAF.SetSQL(u"SELECT VERSAO FROM DADOSPAF"_s);
    // The settings of both tables that this program reads; each table holds one row.
    QConfiguracao.SetSQL(QStringList{
        u"select c1.codconfiguracao, c1.pdvprefixocartao, c2.naoexibir_usuario_inativo,"_s,
        u"       c2.retaguardausacartaosenhaadm, c2.pdv_alerta_tela_cheia, c2.ativaregrasreforma,"_s,
        u"       c2.ativourtautomatico"_s,
        u"from configuracao c1, configuracao2 c2"_s,
    });
    // QConfiguracao also reads these two switches, but through a cross join and into its own rows,
    // so it must be read again to show a change saved here. This dataset selects from one table
    // only.
    QAtivaRegras.SetSQL(u"select codconfiguracao,ativourtautomatico,ativaregrasreforma from configuracao2 "_s);
}
