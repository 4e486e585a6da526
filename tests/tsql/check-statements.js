#!/usr/bin/env node
// Parses every statement the program sends to SQL Server with two T-SQL
// parsers that know nothing of this program: node-sql-parser in its
// TransactSQL mode and the ANTLR T-SQL grammar that antlr4ts-sql ships. The
// statements come from engine_SqlServerStatements_test, one JSON object a line
// ({"kind", "source", "count", "sql"}). Each must parse with both as exactly
// one SELECT; the check fails naming every statement that does not.
//
// Between the recorded text and the parsers stand two rewritings:
// - Parameter markers. The ODBC driver hands a '?' to SQL Server as @P1, @P2,
//   ... (sp_executesql), so that is the text SQL Server parses.
// - The ODBC date escape {d 'YYYY-MM-DD'}, which SQL Server reads as a date.
//   A parser that lacks it gets the plain literal 'YYYY-MM-DD' instead, and
//   only after the minimal statements below have shown that it rejects the
//   escape and accepts the literal. No other construct is excused.
//
//   node check-statements.js <statements.jsonl>

'use strict';

const fs = require('fs');

// The T-SQL grammar's own files: the package's index loads every dialect it has.
const antlr4ts = require('antlr4ts');
const { PredictionMode } = require('antlr4ts/atn/PredictionMode');
const { TSqlLexer } = require('antlr4ts-sql/dist/src/grammar-output/tsql/TSqlLexer');
const { TSqlParser } = require('antlr4ts-sql/dist/src/grammar-output/tsql/TSqlParser');
const { CaseChangingStream } = require('antlr4ts-sql/dist/src/models/CaseChangingStream');
const { Parser } = require('node-sql-parser');

// The grammar's keywords are upper case, so its lexer reads the text through an
// upper-casing view. The package's view hands getText the wrong arguments,
// which leaves error messages without the text of their tokens.
class UpperCaseStream extends CaseChangingStream {
    constructor(stream) {
        super(stream, true);
    }
    getText(interval) {
        return this._stream.getText(interval);
    }
}

const dateEscape = /\{d '(\d{4}-\d{2}-\d{2})'\}/g;
const escapeProbe = "SELECT x FROM t WHERE d >= {d '2026-03-10'}";
const literalProbe = "SELECT x FROM t WHERE d >= '2026-03-10'";

// '?' outside string literals becomes @P1, @P2, ...
function namedParameters(sql) {
    let out = '';
    let inString = false;
    let number = 0;
    for (const ch of sql) {
        if (ch === "'")
            inString = !inString;
        out += !inString && ch === '?' ? `@P${++number}` : ch;
    }
    return out;
}

function version(name) {
    return require(`${name}/package.json`).version;
}

// Each parser: its name, and a function giving the reasons it rejects a
// statement as one SELECT (none when it parses).
const nodeSqlParser = new Parser();
const parsers = [
    {
        name: `node-sql-parser ${version('node-sql-parser')} (TransactSQL)`,
        problems(sql) {
            let ast;
            try {
                ast = nodeSqlParser.astify(sql, { database: 'transactsql' });
            } catch (error) {
                return [String(error.message)];
            }
            const statements = Array.isArray(ast) ? ast : [ast];
            if (statements.length !== 1 || !statements[0] || statements[0].type !== 'select')
                return [`not one SELECT but ${statements.map((s) => (s ? s.type : 'nothing')).join(', ')}`];
            return [];
        },
    },
    {
        name: `ANTLR T-SQL grammar of antlr4ts-sql ${version('antlr4ts-sql')}`,
        problems(sql) {
            // The faster prediction decides most statements; where it finds
            // an error, the full one is the judge.
            const fast = this.parse(sql, PredictionMode.SLL);
            const judged = fast.errors.length ? this.parse(sql, PredictionMode.LL) : fast;
            return judged.errors.length ? judged.errors : this.oneSelect(judged.tree);
        },
        parse(sql, mode) {
            const errors = [];
            const listener = {
                syntaxError(recognizer, symbol, line, column, message) {
                    errors.push(`${line}:${column} ${message.replace(/ expecting .*/s, '').slice(0, 160)}`);
                },
            };
            const lexer = new TSqlLexer(new UpperCaseStream(antlr4ts.CharStreams.fromString(sql)));
            lexer.removeErrorListeners();
            lexer.addErrorListener(listener);
            const parser = new TSqlParser(new antlr4ts.CommonTokenStream(lexer));
            parser.removeErrorListeners();
            parser.addErrorListener(listener);
            parser.interpreter.setPredictionMode(mode);
            const tree = parser.tsql_file();
            return { errors, tree };
        },
        oneSelect(tree) {
            const counts = {};
            (function walk(node) {
                if (node.ruleContext)
                    counts[node.ruleIndex] = (counts[node.ruleIndex] || 0) + 1;
                for (let i = 0; i < node.childCount; ++i)
                    walk(node.getChild(i));
            })(tree);
            const clauses = counts[TSqlParser.RULE_sql_clauses] || 0;
            const selects = counts[TSqlParser.RULE_select_statement_standalone] || 0;
            if (clauses !== 1 || selects !== 1)
                return [`not one SELECT: ${clauses} statements, ${selects} SELECTs`];
            return [];
        },
    },
];

function main() {
    const file = process.argv[2];
    if (!file) {
        console.error('usage: check-statements.js <statements.jsonl>');
        return 2;
    }
    const statements = fs
        .readFileSync(file, 'utf8')
        .split('\n')
        .filter((line) => line.trim() !== '')
        .map((line) => JSON.parse(line));
    if (statements.length === 0) {
        console.error(`${file}: no statements`);
        return 1;
    }

    let failed = 0;
    for (const parser of parsers) {
        const escapeRejected = parser.problems(escapeProbe).length > 0;
        const literalProblems = parser.problems(literalProbe);
        parser.excusesDateEscape = escapeRejected && literalProblems.length === 0;
        if (escapeRejected && !parser.excusesDateEscape) {
            console.error(`${parser.name} rejects the plain date literal too: ${literalProblems.join('; ')}`);
            ++failed;
        }
        console.log(
            `${parser.name}: ${escapeRejected ? 'rejects' : 'accepts'} ${escapeProbe}` +
                (parser.excusesDateEscape ? `, accepts ${literalProbe}: escape replaced by the literal` : ''),
        );
    }

    const kinds = new Map();
    for (const statement of statements) {
        const kind = kinds.get(statement.kind) || { distinct: 0, sent: 0 };
        kind.distinct += 1;
        kind.sent += statement.count;
        kinds.set(statement.kind, kind);

        const sql = namedParameters(statement.sql);
        for (const parser of parsers) {
            const text = parser.excusesDateEscape ? sql.replace(dateEscape, "'$1'") : sql;
            const problems = parser.problems(text);
            if (problems.length === 0)
                continue;
            ++failed;
            console.error(`\n${parser.name} rejects the ${statement.kind} statement of ${statement.source}:`);
            console.error(`  ${statement.sql}`);
            if (text !== statement.sql)
                console.error(`  parsed as: ${text}`);
            // After the first error the parser's recovery reports its own guesses.
            for (const problem of problems.slice(0, 3))
                console.error(`  ${problem}`);
        }
    }

    console.log('statements by kind (distinct texts / times sent):');
    for (const [name, kind] of kinds)
        console.log(`  ${name.padEnd(16)} ${String(kind.distinct).padStart(4)} / ${kind.sent}`);
    if (failed) {
        console.error(`\n${failed} rejection(s) of ${statements.length} statements`);
        return 1;
    }
    console.log(`All ${statements.length} distinct statements parse as SQL Server's T-SQL with both parsers.`);
    return 0;
}

process.exitCode = main();
