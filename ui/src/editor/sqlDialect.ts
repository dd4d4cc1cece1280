import { SQLDialect } from "@codemirror/lang-sql";

// The engine's dialect: plain SQL plus its registry and method statements.
// Only these four settings differ from the package defaults.
export const engineDialect = SQLDialect.define({
  keywords:
    "select from where and or not in like between is null as join left right inner outer cross on using " +
    "group by order having limit offset union all distinct insert into values update set delete exec show " +
    "describe desc registry pull list providers services resources methods method extended with case when " +
    "then else end asc exists returning true false create table view materialized drop replace if refresh " +
    "purge session auth",
  builtin:
    "json_extract json_each json_array_length count sum avg min max coalesce ifnull nullif cast substr " +
    "length lower upper trim round abs datetime date strftime split_part regexp_replace",
  types: "int integer bigint text varchar boolean bool numeric real double float timestamp json",
  identifierQuotes: '"',
});

const PLAIN_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** Returns `name` as SQL text: unchanged when it is a plain name, else double-quoted with inner quotes doubled. */
export function quoteIdentifier(name: string): string {
  if (PLAIN_NAME.test(name)) return name;
  return `"${name.replace(/"/g, '""')}"`;
}
