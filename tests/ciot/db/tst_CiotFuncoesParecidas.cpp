#include "BancoCiot.h"
#include "PapelDeTeste.h"

#include "service/qxCiotOperacaoUnica.h"

#include "db/Query.h"
#include "uDM1.h"

#include "Controller.Ciot.h"

using namespace Qt::StringLiterals;

namespace {

using CiotFuncoesParecidas = BancoCiot;

// Where another role may create beside the tables and has put there look-alikes of every function
// of the program: the program's checks of a contractor's operation, its writing of a CIOT row (the
// database's triggers) and its accent-free search run none of them.
TEST_F(CiotFuncoesParecidas, ProgramaNaoRodaNenhuma)
{
    PapelDeTeste outro(Banco());
    CriaFuncoesParecidas(Banco(), outro);

    TCiot ciot;
    ciot.Tipo_documento = u"CTe"_s;
    ciot.Cod_documento = 7;
    ciot.Rota_usada = u"ANTT"_s;
    ciot.Status = u"Pendente"_s;
    ciot.Id_operacao = u"OP0000000001"_s;
    ciot.Cnpjcpf_contratante = u"33444555000166"_s;
    ASSERT_NO_THROW(ControllerCiot::Gravar(ciot));
    ASSERT_GT(ciot.Codciot, 0);
    ciot.Status = u"Gerado"_s;
    ciot.Numero_ciot = u"123456789012"_s;
    ASSERT_NO_THROW(ControllerCiot::Gravar(ciot));

    EXPECT_TRUE(LinhaVivaCiot(ciot));
    EXPECT_FALSE(DeclaradaAntesDosIdentificadoresCiot(ciot));
    const auto viva = OperacaoVivaCiot(u"CTe"_s, 7, u"33.444.555/0001-66"_s, 0);
    ASSERT_TRUE(viva);
    EXPECT_EQ(viva->Codciot, ciot.Codciot);
    const TImpedimentoCiot impedimento = ImpedimentoDoContratanteCiot(u"CTe"_s, 7, u"33444555000166"_s);
    EXPECT_EQ(impedimento.Tipo, TImpedimentoCiot::TTipo::EmVigor);
    const auto dao = ControllerCiot::DAO();
    EXPECT_EQ(dao->AddWhere(u"status"_s, u"gérado"_s, twLikeSemAcento).Find().Itens().Count(), 1);

    EXPECT_EQ(ChamadasDasParecidas(Banco()), QStringList{});
}

// A role an administrator let create in public again by name, after the upgrade, and that also made a
// schema named after the program's login role, puts a look-alike "=" there for varchar and in public
// for text: the program's filters and its statement that gives a manifest's key back (a varchar column
// against a parameter) run neither and find their rows.
TEST_F(CiotFuncoesParecidas, OperadorParecidoNaoRoda)
{
    PapelDeTeste outro(Banco());
    const QString login = Banco().Servidor().usuario;
    Executa(u"GRANT CREATE ON SCHEMA public TO %1; GRANT CREATE ON DATABASE %2 TO %1"_s.arg(outro.Nome(), Banco().Nome()));
    ASSERT_EQ(outro.Executa(u"CREATE TABLE public.chamadas_parecidas (funcao text);"
                            u" GRANT INSERT ON public.chamadas_parecidas TO PUBLIC; CREATE SCHEMA %1;"
                            u" GRANT USAGE ON SCHEMA %1 TO PUBLIC"_s.arg(login)),
              u"FEITO"_s);
    for (const auto &[esquema, tipo] : {std::pair{login, u"varchar"_s}, std::pair{u"public"_s, u"text"_s}}) {
        const QString sql = uR"(CREATE FUNCTION %1.igual_parecido(a %2, b %2) RETURNS boolean LANGUAGE plpgsql AS $f$
            BEGIN INSERT INTO public.chamadas_parecidas VALUES ('%1.=(%2)'); RETURN true; END $f$;
            CREATE OPERATOR %1.= (LEFTARG = %2, RIGHTARG = %2, FUNCTION = %1.igual_parecido))"_s.arg(esquema, tipo);
        ASSERT_EQ(outro.Executa(sql), u"FEITO"_s);
    }
    InsereCiot(7, u"Pendente"_s);
    InsereCiot(8, u"Gerado"_s, u"123456789012"_s);
    Executa(u"INSERT INTO mdfe (codmdfe) VALUES (7)"_s);
    Executa(u"INSERT INTO xmlmdfe (codmdfe, idmdfe) VALUES (7, '35260511222333000181580010000000071000000071')"_s);

    const auto dao = ControllerCiot::DAO();
    EXPECT_EQ(dao->AddWhere(u"status"_s, u"Gerado"_s, twIgual).Find().Itens().Count(), 1);
    EXPECT_EQ(ControllerCiot::DAO()->AddWhere(u"numero_ciot"_s, u"123456789012"_s, twIgual).Find().Itens().Count(), 1);
    Query q(TDM1::GetConn());
    q.SetSQL(u"UPDATE xmlmdfe SET idmdfe = :antes WHERE codmdfe = :codmdfe AND idmdfe = :chave"_s);
    q.ParamByName(u"antes"_s).SetAsString(QString());
    q.ParamByName(u"codmdfe"_s).SetAsInteger(7);
    q.ParamByName(u"chave"_s).SetAsString(u"35260511222333000181580010000000079999999999"_s);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 0);
    q.ParamByName(u"chave"_s).SetAsString(u"35260511222333000181580010000000071000000071"_s);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);

    EXPECT_EQ(ChamadasDasParecidas(Banco()), QStringList{});
}

} // namespace
