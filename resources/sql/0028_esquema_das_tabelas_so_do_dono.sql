-- Only the owner of the tables' schema and the program's role create there, as a new database of
-- PostgreSQL 15 sets public. Where every role may create beside the tables (public on older
-- servers, or a database carried over), another role's function or operator there, under the name
-- of a built-in and on the types the program compares (an "=" on varchar), is the one a statement
-- of the program runs, as the program's role. The schemas are those the upgrade's search path names
-- (the program's tables'); an administrator may give CREATE there again to another program's role,
-- by name (GRANT CREATE ON SCHEMA public TO that_role).

DO $$
DECLARE
    esquema record;
    outros text;
    comando text;
    volta boolean;
BEGIN
    FOR esquema IN
        SELECT n.oid, n.nspname, n.nspowner, pg_catalog.pg_get_userbyid(n.nspowner) AS dono
          FROM pg_catalog.unnest(pg_catalog.current_schemas(false)) AS s (nome)
          JOIN pg_catalog.pg_namespace n ON n.nspname OPERATOR(pg_catalog.=) s.nome
         WHERE n.nspname OPERATOR(pg_catalog.<>) CAST('pg_catalog' AS pg_catalog.name)
           AND n.nspname OPERATOR(pg_catalog.<>) CAST('programa_mdfe' AS pg_catalog.name)
    LOOP
        volta := false;
        LOOP
            -- Who else may create there: PUBLIC or a role by name, neither the owner nor the program's.
            SELECT pg_catalog.string_agg(DISTINCT CASE WHEN a.grantee OPERATOR(pg_catalog.=) CAST(0 AS pg_catalog.oid)
                                                       THEN CAST('PUBLIC' AS pg_catalog.text)
                                                       ELSE pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(a.grantee))
                                                  END, ', ')
              INTO outros
              FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a
             WHERE n.oid OPERATOR(pg_catalog.=) esquema.oid
               AND a.privilege_type OPERATOR(pg_catalog.=) CAST('CREATE' AS pg_catalog.text)
               AND a.grantee OPERATOR(pg_catalog.<>) esquema.nspowner
               AND pg_catalog.pg_get_userbyid(a.grantee) OPERATOR(pg_catalog.<>) CAST(CURRENT_USER AS pg_catalog.text);
            EXIT WHEN outros IS NULL;
            IF volta THEN
                -- What the owner did not grant stays: the role that granted it takes it back.
                RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = pg_catalog.format(
                    'No esquema "%s", onde estão as tabelas do sistema, ainda podem criar objetos: %s, por concessão de '
                    'outro papel que não o dono. Quem concedeu esse privilégio, ou um superusuário com GRANTED BY, deve '
                    'tirá-lo (REVOKE CREATE ON SCHEMA %I FROM ...).', esquema.nspname, outros, esquema.nspname);
            END IF;
            comando := pg_catalog.format('REVOKE CREATE ON SCHEMA %I FROM %s', esquema.nspname, outros);
            IF NOT pg_catalog.pg_has_role(esquema.nspowner, 'MEMBER')
               AND NOT (SELECT r.rolsuper FROM pg_catalog.pg_roles r
                         WHERE r.rolname OPERATOR(pg_catalog.=) CAST(CURRENT_USER AS pg_catalog.name)) THEN
                RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = pg_catalog.format(
                    'No esquema "%s", onde estão as tabelas do sistema, podem criar objetos, além do dono (o papel "%s") '
                    'e do papel do sistema, também: %s. Só o dono ou um superusuário pode tirar-lhes esse privilégio, e o '
                    'papel "%s", com que o sistema entrou, não é nenhum deles: quem pode fazer a atualização é o papel '
                    '"%s" ou um superusuário, entrando no sistema uma vez com ele; ou um deles executa: %s;',
                    esquema.nspname, esquema.dono, outros, CURRENT_USER, esquema.dono, comando);
            END IF;
            EXECUTE comando;
            volta := true;
        END LOOP;
    END LOOP;
END;
$$;
