// The gzip and zip codec, loaded with the first share link or frame archive, never with the page.
import { lazyModule } from './lazyModule';

export const loadCodec = lazyModule(() => import('fflate'));
