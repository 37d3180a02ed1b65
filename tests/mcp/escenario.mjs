// One session of the agent in MCP mode on the demo desktop, driven by an official MCP client:
//   node escenario.mjs saludo    the 1.x SDK client, handshake revisions (its default)
//   node escenario.mjs moderno   the 2.x client pinned to the per-request revision 2026-07-28
// The agent's binary comes from TULMA_BINARIO. Exits non-zero on the first failed check.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const era = process.argv[2];
const binario = process.env.TULMA_BINARIO;
assert.ok(binario, 'TULMA_BINARIO must name the agent binary');

const carpeta = mkdtempSync(join(tmpdir(), 'tulma-mcp-'));
const registro = join(carpeta, 'registro.jsonl');
const servidor = {
    command: binario,
    args: ['--mcp', '--escritorio', 'demo', '--registro', registro],
    stderr: 'inherit',
};

async function conectar() {
    if (era === 'saludo') {
        const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
        const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
        const cliente = new Client({ name: 'prueba-tulma', version: '1.0.0' });
        const transporte = new StdioClientTransport(servidor);
        await cliente.connect(transporte);
        return { cliente, transporte, llamar: (p, o) => cliente.callTool(p, undefined, o) };
    }
    if (era === 'moderno') {
        const { Client } = await import('@modelcontextprotocol/client');
        const { StdioClientTransport } = await import('@modelcontextprotocol/client/stdio');
        const cliente = new Client(
            { name: 'prueba-tulma', version: '1.0.0' },
            { versionNegotiation: { mode: { pin: '2026-07-28' } } },
        );
        const transporte = new StdioClientTransport(servidor);
        await cliente.connect(transporte);
        assert.equal(cliente.getNegotiatedProtocolVersion(), '2026-07-28');
        return { cliente, transporte, llamar: (p, o) => cliente.callTool(p, o) };
    }
    throw new Error(`unknown era ${era}: saludo or moderno`);
}

// Every message the client sends and receives, as it crosses the transport.
function espiar(transporte) {
    const salientes = [];
    const entrantes = [];
    const enviar = transporte.send.bind(transporte);
    transporte.send = (m, o) => {
        salientes.push(m);
        return enviar(m, o);
    };
    const recibir = transporte.onmessage;
    transporte.onmessage = (m, ...resto) => {
        entrantes.push(m);
        return recibir.call(transporte, m, ...resto);
    };
    return { salientes, entrantes };
}

function lineasDelRegistro() {
    if (!existsSync(registro)) return [];
    return readFileSync(registro, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

const espera = (ms) => new Promise((r) => setTimeout(r, ms));

function elementoPorRol(estado, rol) {
    const e = estado.elementos.find((x) => x.rol === rol);
    assert.ok(e, `no ${rol} in the snapshot: ${JSON.stringify(estado.elementos.map((x) => x.rol))}`);
    return e;
}

const { cliente, transporte, llamar } = await conectar();
const { salientes, entrantes } = espiar(transporte);
const respuestasA = (id) => entrantes.filter((m) => m.id === id && ('result' in m || 'error' in m));

try {
    // The tool list, in its fixed order, each tool with its input schema and all but ver with an
    // output schema.
    const { tools } = await cliente.listTools();
    assert.deepEqual(
        tools.map((t) => t.name),
        ['estado', 'ver', 'en_punto', 'ventanas', 'clic', 'escribir', 'tecla', 'desplazar',
            'arrastrar', 'enfocar', 'esperar', 'comprobar_tecla', 'pausa', 'permiso', 'version',
            'parar'],
    );
    for (const t of tools) {
        assert.equal(t.inputSchema.type, 'object', t.name);
        if (t.name === 'ver') assert.equal(t.outputSchema, undefined);
        else assert.equal(t.outputSchema.type, 'object', t.name);
        assert.ok(t.description.length > 40, t.name);
    }

    // Look first, then use the n: the press reaches the button and the log shows it.
    const mirada = await llamar({ name: 'estado', arguments: { max_elementos: 40 } });
    assert.ok(!mirada.isError, JSON.stringify(mirada));
    const estado = mirada.structuredContent;
    assert.deepEqual(JSON.parse(mirada.content[0].text), estado);
    // The picture of that snapshot comes as one PNG image block; the structured reply maps it
    // onto the screen and carries no second copy of it.
    const vista = await llamar({ name: 'ver', arguments: { estado: estado.estado } });
    assert.ok(!vista.isError, JSON.stringify(vista).slice(0, 500));
    const imagenes = vista.content.filter((b) => b.type === 'image');
    assert.equal(imagenes.length, 1, JSON.stringify(vista.content.map((b) => b.type)));
    assert.equal(imagenes[0].mimeType, 'image/png');
    const png = Buffer.from(imagenes[0].data, 'base64');
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    // No structured copy, so that no client passes the model the size in place of the picture;
    // the text block beside the image maps it onto the screen.
    assert.equal(vista.structuredContent, undefined);
    const mapa = JSON.parse(vista.content.find((b) => b.type === 'text').text);
    assert.deepEqual(mapa.tamano, [png.readUInt32BE(16), png.readUInt32BE(20)]);
    assert.equal(mapa.caja.length, 4);
    assert.ok(!('png' in mapa));

    const boton = elementoPorRol(estado, 'AXButton');
    const pulsados = () => lineasDelRegistro().filter((l) => l.ev === 'accion' && l.accion === 'AXPress').length;
    const antes = pulsados();
    const clic = await llamar({ name: 'clic', arguments: { n: boton.n, estado: estado.estado } });
    assert.ok(!clic.isError, JSON.stringify(clic));
    assert.equal(clic.structuredContent.hecho, true);
    assert.equal(clic.structuredContent.metodo, 'accesibilidad');
    assert.equal(pulsados(), antes + 1, 'the log shows one press');

    // The host's own window (the parent process's, in the demo's corner) is refused as a tool
    // error the model can read, and no pointer event is posted.
    const eventos = () => lineasDelRegistro().filter((l) => l.ev === 'mover' || l.ev === 'boton').length;
    const eventosAntes = eventos();
    const tulma = await llamar({ name: 'clic', arguments: { x: 1100, y: 650 } });
    assert.equal(tulma.isError, true, JSON.stringify(tulma));
    assert.equal(tulma.structuredContent.codigo, 'ventana_tulma');
    assert.ok(tulma.content[0].text.includes('Tulma'));
    assert.equal(eventos(), eventosAntes);

    // A long pause cancelled through the abort signal: no result ever comes for it, and the
    // next call is served at once, not after the pause.
    const abortar = new AbortController();
    const pausa = llamar({ name: 'pausa', arguments: { ms: 5000 } }, { signal: abortar.signal });
    await espera(200);
    const idPausa = salientes.filter((m) => m.method === 'tools/call').at(-1).id;
    abortar.abort('prueba');
    await assert.rejects(pausa);
    const t0 = Date.now();
    const version = await llamar({ name: 'version', arguments: {} });
    assert.ok(Date.now() - t0 < 2000, `the next call waited ${Date.now() - t0} ms`);
    assert.equal(version.structuredContent.version, '1.0.0');
    await espera(300);
    assert.deepEqual(respuestasA(idPausa), [], 'no result for the cancelled call');
    assert.ok(salientes.some((m) => m.method === 'notifications/cancelled'));

    // Progress for a long escribir: rising, and none after the result.
    const otraMirada = (await llamar({ name: 'estado', arguments: {} })).structuredContent;
    const campo = elementoPorRol(otraMirada, 'AXTextArea');
    const avances = [];
    const texto = 'Una línea bastante larga para que se escriba en varios trozos. '.repeat(3);
    const escrito = await llamar(
        { name: 'escribir', arguments: { n: campo.n, estado: otraMirada.estado, texto } },
        { onprogress: (p) => avances.push(p.progress), resetTimeoutOnProgress: true },
    );
    assert.ok(!escrito.isError, JSON.stringify(escrito));
    assert.equal(escrito.structuredContent.escritos, [...texto].length);
    assert.ok(avances.length >= 3, `progress reports: ${JSON.stringify(avances)}`);
    for (let i = 1; i < avances.length; ++i) assert.ok(avances[i] > avances[i - 1], JSON.stringify(avances));
    const idEscribir = salientes.filter((m) => m.method === 'tools/call').at(-1).id;
    await espera(200);
    const orden = entrantes.filter((m) => m.id === idEscribir || m.params?.progressToken === idEscribir);
    assert.ok('result' in orden.at(-1), 'the result is the last message of the call');

    console.log(`escenario ${era}: bien`);
} finally {
    await cliente.close();
    rmSync(carpeta, { recursive: true, force: true });
}
