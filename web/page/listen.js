// Listening: an AudioWorklet node running the engine per render quantum, in a live context or
// an offline one (the tests and the benchmark).
import {SAMPLE_RATE} from './state.js';

export async function formulaNode(context, settings, listen, extraInstances = 0) {
  await context.audioWorklet.addModule(new URL('./worklet.js', import.meta.url));
  const node = new AudioWorkletNode(context, 'formula-processor', {
    numberOfInputs: 0,
    outputChannelCount: [1],
    processorOptions: {extraInstances},
  });
  const ready = new Promise((resolve) => {
    node.port.addEventListener('message', (event) => { if (event.data.ready) resolve(); });
    node.port.start();
  });
  node.port.postMessage({settings, volume: listen.volume, source: listen.source});
  await ready;
  node.connect(context.destination);
  return node;
}

export class Listener {
  constructor(onReport) {
    this.onReport = onReport;
    this.context = null;
    this.node = null;
  }

  get playing() {
    return this.context !== null;
  }

  async start(settings, listen) {
    this.context = new AudioContext({sampleRate: SAMPLE_RATE});
    this.node = await formulaNode(this.context, settings, listen);
    this.node.port.addEventListener('message', (event) => this.onReport(event.data));
  }

  // New settings restart the instance from sample 0; null keeps it running.
  update(settings, listen) {
    const message = {volume: listen.volume, source: listen.source};
    if (settings) message.settings = settings;
    this.node?.port.postMessage(message);
  }

  async stop() {
    const context = this.context;
    this.context = null;
    this.node = null;
    await context?.close();
  }
}
