// The agent in MCP mode on the demo desktop, driven by MCP clients written apart from the
// official SDKs, through the tools they hand an agent framework:
//   node clientes.mjs sdk-ia        @ai-sdk/mcp as it comes: it finds the per-request revision
//   node clientes.mjs sdk-ia-saludo @ai-sdk/mcp told to skip that discovery: the handshake
//   node clientes.mjs sdk-ia-4      the MCP client of ai 4.x, which speaks only 2024-11-05
// Each connects, compiles every schema it lists, looks, clicks by n, is refused on the host's
// window (a tool error, never a protocol error), gets ver's picture into what the model reads,
// cancels a pause, follows a call's progress, and on close ends the agent with SIGTERM, which
// must turn the browser's web switch off again and exit 0. Neither client has an API for
// progress or for telling the server of a cancellation: those go through the client's own
// transport, as an application on it would send them. The binary comes from TULMA_BINARIO.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import Ajv2020 from 'ajv/dist/2020.js';

const cliente = process.argv[2];
const binario = process.env.TULMA_BINARIO;
assert.ok(binario, 'TULMA_BINARIO must name the agent binary');

const carpeta = mkdtempSync(join(tmpdir(), 'tulma-clientes-'));
const registro = join(carpeta, 'registro.jsonl');
const servidor = { command: binario, args: ['--mcp', '--escritorio', 'demo', '--registro', registro] };
const espera = (ms) => new Promise((r) => setTimeout(r, ms));

function lineasDelRegistro() {
    if (!existsSync(registro)) return [];
    return readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
}
const interruptores = () => lineasDelRegistro()
    .filter((l) => l.ev === 'poner' && l.atributo === 'AXEnhancedUserInterface')
    .map((l) => [l.elemento, l.valor]);

// The client, its transport, and how each calls a tool and reads what the model gets.
async function conectar() {
    if (cliente === 'sdk-ia' || cliente === 'sdk-ia-saludo') {
        const { createMCPClient } = await import('@ai-sdk/mcp');
        const { Experimental_StdioMCPTransport } = await import('@ai-sdk/mcp/mcp-stdio');
        const transporte = new Experimental_StdioMCPTransport(servidor);
        const c = await createMCPClient({
            transport: transporte,
            onUncaughtError: () => {},
            protocolVersionDiscovery: cliente === 'sdk-ia',
        });
        assert.equal(c.initializeResult?.protocolVersion, cliente === 'sdk-ia' ? '2026-07-28' : '2025-11-25');
        return {
            c, transporte,
            revision: c.initializeResult?.protocolVersion,
            herramientas: (opciones) => c.tools(opciones),
            ejecutar: (t, args, signal) => t.execute(args, { toolCallId: 'x', messages: [], abortSignal: signal }),
            // What the framework hands the model for a tool's output.
            paraElModelo: (t, output) => t.toModelOutput({ output }),
            imagenes: (salida) => salida.type === 'content'
                ? salida.value.filter((p) => p.type === 'file' && p.mediaType === 'image/png').map((p) => p.data.data)
                : [],
        };
    }
    if (cliente === 'sdk-ia-4') {
        const { experimental_createMCPClient } = await import('ai');
        const { Experimental_StdioMCPTransport } = await import('ai/mcp-stdio');
        const transporte = new Experimental_StdioMCPTransport(servidor);
        const c = await experimental_createMCPClient({ transport: transporte, onUncaughtError: () => {} });
        return {
            c, transporte,
            revision: '2024-11-05',  // the only one it accepts, checked in its handshake
            herramientas: (opciones) => c.tools(opciones),
            ejecutar: (t, args, signal) => t.execute(args, { toolCallId: 'x', messages: [], abortSignal: signal }),
            // ai 4.x hands the model the tool's result as it came, content blocks and all.
            paraElModelo: (_t, output) => output,
            imagenes: (salida) => (salida.content ?? [])
                .filter((b) => b.type === 'image' && b.mimeType === 'image/png').map((b) => b.data),
        };
    }
    throw new Error(`unknown client ${cliente}: sdk-ia, sdk-ia-saludo or sdk-ia-4`);
}

// Every message crossing the client's transport; replies and notifications for the requests
// this script sends itself are kept from the client, which would take them for stray ones.
function espiar(transporte) {
    const salientes = [];
    const entrantes = [];
    const propios = new Map();
    const enviar = transporte.send.bind(transporte);
    transporte.send = (m, ...resto) => {
        salientes.push(m);
        return enviar(m, ...resto);
    };
    const recibir = transporte.onmessage;
    transporte.onmessage = (m, ...resto) => {
        entrantes.push(m);
        const propio = propios.get(m.id) ?? propios.get(m.params?.progressToken);
        if (propio) return propio(m);
        return recibir.call(transporte, m, ...resto);
    };
    // A request sent as an application on this transport would send it.
    const pedir = (m, alMensaje) => {
        propios.set(m.id, alMensaje);
        if (m.params?._meta?.progressToken) propios.set(m.params._meta.progressToken, alMensaje);
        return enviar({ jsonrpc: '2.0', ...m });
    };
    return { salientes, entrantes, pedir };
}

const sesion = await conectar();
const { c, transporte } = sesion;
const { salientes, entrantes, pedir } = espiar(transporte);
let cerrado = false;

try {
    // The tool list: every schema compiles with a JSON Schema 2020-12 validator in strict mode,
    // and the picture's tool declares no output schema.
    const crudas = entrantes.length;
    const tools = await sesion.herramientas();
    const lista = entrantes.slice(crudas).find((m) => m.result?.tools)?.result.tools;
    assert.ok(lista, 'the tools/list reply crossed the transport');
    assert.equal(Object.keys(tools).length, 16);
    // strictRequired is off: an output schema's anyOf branches name keys declared once at its root.
    const ajv = new Ajv2020({ strict: true, strictRequired: false, allErrors: true });
    for (const t of lista) {
        ajv.compile(t.inputSchema);
        if (t.outputSchema) ajv.compile(t.outputSchema);
        assert.equal('annotations' in t, sesion.revision !== '2024-11-05', t.name);
    }
    assert.equal(lista.find((t) => t.name === 'ver').outputSchema, undefined);
    const esquemas = Object.fromEntries(lista.map((t) => [t.name, t]));

    // Look first (the browser too, which turns its web switch on), then use the n.
    const navegador = await sesion.ejecutar(tools.estado, { programa: 'Navegador' });
    assert.ok(!navegador.isError, JSON.stringify(navegador).slice(0, 300));
    assert.deepEqual(interruptores(), [['502', true]]);
    const mirada = await sesion.ejecutar(tools.estado, { max_elementos: 40 });
    assert.ok(!mirada.isError, JSON.stringify(mirada).slice(0, 300));
    const estado = JSON.parse(mirada.content.find((b) => b.type === 'text').text);
    if (esquemas.estado.outputSchema) {
        assert.deepEqual(mirada.structuredContent, estado);
        assert.ok(ajv.validate(esquemas.estado.outputSchema, estado), JSON.stringify(ajv.errors));
    }
    const boton = estado.elementos.find((e) => e.rol === 'AXButton');
    assert.ok(boton, 'a button in the snapshot');
    const pulsados = () => lineasDelRegistro().filter((l) => l.ev === 'accion' && l.accion === 'AXPress').length;
    const antes = pulsados();
    const clic = await sesion.ejecutar(tools.clic, { n: boton.n, estado: estado.estado });
    assert.ok(!clic.isError, JSON.stringify(clic));
    assert.equal(pulsados(), antes + 1, 'the log shows one press');

    // The host's window: a tool error the model reads, and no pointer event posted.
    const eventos = () => lineasDelRegistro().filter((l) => l.ev === 'mover' || l.ev === 'boton').length;
    const eventosAntes = eventos();
    const negado = await sesion.ejecutar(tools.clic, { x: 1100, y: 650 });
    assert.equal(negado.isError, true, JSON.stringify(negado));
    assert.ok(negado.content[0].text.includes('Tulma'), negado.content[0].text);
    assert.equal(eventos(), eventosAntes);

    // ver: the picture reaches the model, in the client's plain mode and in the mode where
    // every tool that declares an output schema gives the model its structured result only.
    const png = (b64) => Buffer.from(b64, 'base64');
    const firma = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    const modos = [['plain', tools]];
    if (cliente !== 'sdk-ia-4') {
        const { jsonSchema } = await import('@ai-sdk/provider-utils');
        const estructurados = await sesion.herramientas({
            schemas: Object.fromEntries(lista.map((t) => [t.name, {
                inputSchema: jsonSchema(t.inputSchema),
                ...(t.outputSchema ? { outputSchema: jsonSchema(t.outputSchema) } : {}),
            }])),
        });
        modos.push(['structured', estructurados]);
        // In that mode estado's output is the structure alone, so it must match the schema.
        const solo = await sesion.ejecutar(estructurados.estado, {});
        assert.ok(typeof solo.estado === 'string' && !('content' in solo), JSON.stringify(solo).slice(0, 200));
    }
    for (const [modo, conjunto] of modos) {
        const vista = await sesion.ejecutar(conjunto.ver, {});
        const salida = sesion.paraElModelo(conjunto.ver, vista);
        const imagenes = sesion.imagenes(salida);
        assert.equal(imagenes.length, 1, `${modo}: ${JSON.stringify(salida).slice(0, 300)}`);
        assert.deepEqual([...png(imagenes[0]).subarray(0, 8)], firma, modo);
    }

    // A long pause cancelled: the framework's abort, then the cancellation on the transport.
    // No result ever comes for it (a client that forgot the id would choke on one), and the
    // next call is served at once.
    const abortar = new AbortController();
    const pausa = sesion.ejecutar(tools.pausa, { ms: 5000 }, abortar.signal);
    await espera(200);
    const idPausa = salientes.filter((m) => m.method === 'tools/call').at(-1).id;

    abortar.abort('prueba');
    await c.notification({ method: 'notifications/cancelled', params: { requestId: idPausa, reason: 'prueba' } });
    // One client rejects the call at once, the other keeps it open until close, since no
    // answer ever comes: either way it never succeeds.
    const suerte = await Promise.race([pausa.then(() => 'hecha', () => 'rechazada'), espera(300).then(() => 'abierta')]);
    assert.notEqual(suerte, 'hecha');
    pausa.catch(() => {});
    const t0 = Date.now();
    const version = await sesion.ejecutar(tools.version, {});
    assert.ok(Date.now() - t0 < 2000, `the next call waited ${Date.now() - t0} ms`);
    assert.ok(version.content[0].text.includes('1.0.0'));
    await espera(300);
    assert.deepEqual(entrantes.filter((m) => m.id === idPausa), [], 'no result for the cancelled call');

    // Progress of a pause, on the same transport: rising, within its total, none after the
    // result; and in 2024-11-05 without the message that revision does not know.
    const avances = [];
    const resultado = await new Promise((resolver) => {
        const meta = { progressToken: 'avance' };
        if (sesion.revision === '2026-07-28') {
            meta['io.modelcontextprotocol/protocolVersion'] = '2026-07-28';
            meta['io.modelcontextprotocol/clientCapabilities'] = {};
        }
        pedir({ id: 'con-avance', method: 'tools/call', params: { name: 'pausa', arguments: { ms: 600 }, _meta: meta } },
            (m) => (m.method === 'notifications/progress' ? avances.push(m.params) : resolver(m)));
    });
    assert.ok(!resultado.result.isError, JSON.stringify(resultado));
    assert.ok(avances.length >= 3, JSON.stringify(avances));
    for (let i = 1; i < avances.length; ++i) assert.ok(avances[i].progress > avances[i - 1].progress);
    assert.ok(avances.every((a) => a.total === 600 && a.progress <= 600), JSON.stringify(avances));
    if (sesion.revision === '2024-11-05') assert.ok(avances.every((a) => !('message' in a)));
    await espera(150);
    assert.equal(entrantes.filter((m) => m.params?.progressToken === 'avance').length, avances.length);

    // The client ends its server with SIGTERM on close: the switch goes off and the agent
    // exits 0.
    const hijo = transporte.process;
    const fin = new Promise((r) => hijo.once('exit', (codigo, senal) => r({ codigo, senal })));
    await c.close();
    cerrado = true;
    const { codigo, senal } = await fin;
    assert.deepEqual({ codigo, senal }, { codigo: 0, senal: null });
    assert.deepEqual(interruptores(), [['502', true], ['502', false]]);

    console.log(`clientes ${cliente} (${sesion.revision}): bien`);
} finally {
    if (!cerrado) await c.close();
    rmSync(carpeta, { recursive: true, force: true });
}
